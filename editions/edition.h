#pragma once

#include <array>
#include <string_view>

namespace morvek {

enum class SteppingScheme { Chained, Interleaved };

// Every text that differs between the editions, one member per row.
struct EditionTexts {
    const char* windowCaption;
    const char* discGroup;       // GroupBox1
    const char* positionLabel;   // Label1
    const char* discLabel;       // Label2
    const char* encipherMode;    // RadioButton2
    const char* decipherMode;    // RadioButton1
    const char* spaceKey;        // Button32
    const char* clearPanel;      // Panel1
    const char* outputFirstLine; // Ausgabe
    const char* loadFirstLine;   // Lade
    const char* inputFirstLine;  // Eingabe
    const char* saveCipherText;  // Button35
    const char* automatic;       // Button41
    const char* loadCipherText;  // Button40
    const char* startConverter;  // Btstart
    const char* keyCardGroup;    // GroupBox2
    const char* checkKey;        // Button38
    const char* saveKey;         // Button37
    const char* loadKey;         // Button39
    const char* randomKey;       // Button42
    const char* maintenanceKey;  // Button36
    const char* help;            // Button33
    const char* cardRejected;
    const char* cardAccepted;
    const char* discsRejected;
    const char* discsAccepted;
    const char* keyLoadFilter; // "desc|pattern" pairs
    const char* keySaveFilter;
    const char* cipherTextFilter; // saving and loading alike
};

// Where the editions' windows differ, in design pixels.
struct EditionSettings {
    bool toolWindow;       // narrow title bar, not sizeable, no border icons
    bool sizeIsClientArea; // false: the designed size is the whole window
    int width;
    int height;
    int left; // designed place on the screen
    int top;
    int ladeHeight;
    int eingabeTop;
    int button29Top;
    int button33Top;
    int fileButtonWidth; // Button35, Button41, Button40, Btstart
    int button40Top;
    int btstartTop;
    int label1Width;
    int label2Left;
    int label2Width;
    int radioButton1Width;
    bool button35Enabled; // designed Enabled; the start-up check overrides it
    bool button40Enabled;
    bool button41Enabled;
};

struct Edition {
    std::string_view deliverable;
    EditionTexts texts;
    EditionSettings settings;
    SteppingScheme stepping;
    bool randomKeyDisablesCipherButtons;
};

// German chained, English chained, German interleaved, English interleaved.
extern const std::array<Edition, 4> kEditions;

// The edition of a deliverable name such as "emulator-de-chained"; nullptr
// for an unknown name.
const Edition* findEdition(std::string_view deliverable);

// Texts that are the same in every edition.
namespace common {
inline constexpr const char* kApplicationTitle = "Morvek";
inline constexpr const char* kHelpFileAtStart = "MORVEK.hlp";
inline constexpr const char* kHelpFile = "MORVEK.HLP";
inline constexpr const char* kConverterProgram = "converter.exe";
inline constexpr const char* kModeGroup = "Modus";
inline constexpr const char* kExit = "Exit";
inline constexpr const char* kYSymbolLabel = "Y/Spc=";
inline constexpr const char* kSplashCaption = "Intro";
inline constexpr const char* kSplashLine1 = "Herzlich willkommen beim ersten";
inline constexpr const char* kSplashLine2 = "MORVEK - Emulator";
inline constexpr const char* kSplashLine3 = "МОРВЕК М-125"; // name and type number
inline constexpr const char* kCipherTextProposedName = "ABCDE";
inline constexpr const char* kCipherTextExtension = ".cif";
} // namespace common

} // namespace morvek
