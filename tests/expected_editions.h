/*
 * Holds four Edition records in the order German chained, English chained, German interleaved,
 * English interleaved; other tests index kEditions by that order. Each record joins a deliverable
 * name to its Texts, its Settings and two flags. Texts and Settings are filled positionally, so
 * the order of their fields decides which brace-list value lands in which member. find returns the
 * record of a deliverable name. All of it is constexpr data, usable at compile time.
 */
#pragma once

// What each edition must show and how its window is set, typed from the
// designers' tables apart from editions/, so that the tests compare the
// program against an independent copy. Every test that needs an edition's
// wording or settings reads it from here; this is the only copy on the test
// side. Qt-free, so the GoogleTest programs can use it too.

#include <array>
#include <string_view>

namespace morvek::expected {

// Twenty-nine members, every one a const char*; editions_test counts members by size on that basis
// and pairs each one with the program's text through member pointers.
struct Texts {
    // Also printed, with the deliverable, by expected_captions for the real-window test script; no
    // two editions share a caption.
    const char* windowCaption;
    const char* discGroup;
    const char* positionLabel;
    const char* discLabel;
    const char* encipherMode;
    const char* decipherMode;
    // English interleaved keeps the mixed German-and-English wording of the German editions.
    const char* spaceKey;
    // The caption of the clearing panel Panel1; the two German editions word it differently.
    const char* clearPanel;
    // These three first lines are also the names the accessibility test expects for the Ausgabe,
    // Lade and Eingabe windows.
    const char* outputFirstLine;
    // The chained editions end this line in ':'; the interleaved ones do not.
    const char* loadFirstLine;
    const char* inputFirstLine;
    const char* saveCipherText;
    const char* automatic;
    const char* loadCipherText;
    const char* startConverter;
    const char* keyCardGroup;
    const char* checkKey;
    const char* saveKey;
    const char* loadKey;
    const char* randomKey;
    const char* maintenanceKey;
    const char* help;
    const char* cardRejected;
    const char* cardAccepted;
    const char* discsRejected;
    // In English interleaved it ends in a blank, which editions_test checks by its last character
    // and its length.
    const char* discsAccepted;
    // Filters are '|'-separated pairs of description and pattern. In both German editions and in
    // English interleaved, the load filter differs from the save filter; editions_test requires
    // this for the German ones.
    const char* keyLoadFilter;
    const char* keySaveFilter;
    // Two pairs: cipher files first, text files second.
    const char* cipherTextFilter;
};

// Filled positionally by twenty values in this order. German chained, for instance, reads as tool
// window, client-area size, 999 by 619 at 14, 8, Lade height 89, Eingabe top 496, and so on down
// to three false enabled flags.
struct Settings {
    // False only in English chained, which has an ordinary sizeable frame.
    bool toolWindow;
    // Also false only in English chained, whose 1015 by 671 measures the whole window; the others
    // give the client area.
    bool sizeIsClientArea;
    // The width is 999 everywhere but in English chained (1015); the height differs in every
    // edition: 619, 671, 643, 630.
    int width;
    int height;
    int left;
    int top;
    // In every edition eingabeTop is ladeHeight plus 407, e.g. 89 + 407 = 496 in German chained.
    int ladeHeight;
    int eingabeTop;
    int button29Top;
    // One below Button29 in every edition: 567 against 566 in German chained.
    int button33Top;
    // 129 in German chained, 153 in the other three.
    int fileButtonWidth;
    int button40Top;
    // 32 below Button40 in every edition: 464 against 432 in German chained.
    int btstartTop;
    // Label1 width and Label2 left and width follow the language: 152, 336 and 148 in the German
    // editions, 118, 328 and 126 in the English ones.
    int label1Width;
    int label2Left;
    int label2Width;
    int radioButton1Width;
    // Designed enabled state of buttons 35 (save cipher text), 40 (load cipher text) and 41
    // (automatic). All three are on in English chained, only 41 is on in German interleaved, and
    // none is on in the other two.
    bool button35Enabled;
    bool button40Enabled;
    bool button41Enabled;
};

// deliverable is the name find looks up. interleaved is true on rows 2 and 3 of kEditions and
// german on rows 0 and 2.
struct Edition {
    const char* deliverable;
    Texts texts;
    Settings settings;
    bool interleaved;
    bool german;
};

// German chained, English chained, German interleaved, English interleaved.
inline constexpr std::array<Edition, 4> kEditions{{
    // German chained
    {"emulator-de-chained",
     {
         "Morvek mit Schlüsselrotation1",                         // windowCaption
         "Schlüsselscheiben",                                     // discGroup
         "Stellung der Scheiben",                                 // positionLabel
         "Nummer der Scheibe",                                    // discLabel
         "Ciffrieren",                                            // encipherMode
         "Dechiff",                                               // decipherMode
         "Leerzeichen / Space Drücke hier!",                      // spaceKey
         "Lösche alle Fensterinhalte !",                          // clearPanel
         "Ausgabe",                                               // outputFirstLine
         "Lade:",                                                 // loadFirstLine
         "Eingabe",                                               // inputFirstLine
         "Speicher Chiffrat",                                     // saveCipherText
         "Automatik",                                             // automatic
         "Lade Chiffrat",                                         // loadCipherText
         "Starte Konverter",                                      // startConverter
         "Schlüsselkarte ( Permutation)",                         // keyCardGroup
         "Prüfe Schlüssel",                                       // checkKey
         "Speicher Schlüssel",                                    // saveKey
         "Lade Schlüssel",                                        // loadKey
         "Zufallsschlüssel",                                      // randomKey
         "WartungsSchlüssel",                                     // maintenanceKey
         "Hilfe",                                                 // help
         "Fehler Schlüsselkarte!",                                // cardRejected
         "Schlüsselkarte i.o !!",                                 // cardAccepted
         "Schlüsselscheiben falsch !!",                           // discsRejected
         "Schlüsselscheiben richtig",                             // discsAccepted
         "Schlüseldateien (*.key)|*.key",                         // keyLoadFilter
         "Schlüsseldateien (*.key)|*.key",                        // keySaveFilter
         "Chiffredateien (*.cif)|*.cif|Textdatein (*.txt)|*.txt", // cipherTextFilter
     },
     {true, true, 999, 619, 14,  8,   89, 496,   566,   567,
      129,  432,  464, 152, 336, 148, 73, false, false, false},
     false,
     true},
    // English chained
    {"emulator-en-chained",
     {
         "Morvek add Cipherrotation1",                         // windowCaption
         "Cipher-Disc",                                        // discGroup
         "Position the Disc",                                  // positionLabel
         "Number from Disc",                                   // discLabel
         "Coding",                                             // encipherMode
         "Decoding",                                           // decipherMode
         "Space -- Press here!",                               // spaceKey
         "Clear all Window",                                   // clearPanel
         "Output",                                             // outputFirstLine
         "Load:",                                              // loadFirstLine
         "Input",                                              // inputFirstLine
         "Save CipherCode",                                    // saveCipherText
         "Automatic",                                          // automatic
         "Load CipherCode",                                    // loadCipherText
         "Run Converter",                                      // startConverter
         "Cipher-Card",                                        // keyCardGroup
         "Check Cipher",                                       // checkKey
         "Save Cipher",                                        // saveKey
         "Load Cipher",                                        // loadKey
         "Random-Cipher",                                      // randomKey
         "Sevice-Cipher",                                      // maintenanceKey
         "Help",                                               // help
         "Error Cipher-Card !",                                // cardRejected
         "Cipher-Card o.k. !!",                                // cardAccepted
         "Error Cipher-Disc !!",                               // discsRejected
         "Cipher-Disc o.k.",                                   // discsAccepted
         "Datei from Cipher (*.key)|*.key",                    // keyLoadFilter
         "Datei from Cipher (*.key)|*.key",                    // keySaveFilter
         "Chiffredatei (*.cif)|*.cif|Textdatei (*.txt)|*.txt", // cipherTextFilter
     },
     {false, false, 1015, 671, 2,   8,   105, 512,  582,  583,
      153,   440,   472,  118, 328, 126, 90,  true, true, true},
     false,
     false},
    // German interleaved
    {"emulator-de-interleaved",
     {
         "Morvek mit Schlüsselrotation2",                          // windowCaption
         "Schlüsselscheiben",                                      // discGroup
         "Stellung der Scheiben",                                  // positionLabel
         "Nummer der Scheibe",                                     // discLabel
         "Ciffrieren",                                             // encipherMode
         "Dechiff",                                                // decipherMode
         "Leerzeichen / Space Drücke hier!",                       // spaceKey
         "Alle Fenster löschen",                                   // clearPanel
         "Ausgabe",                                                // outputFirstLine
         "Lade",                                                   // loadFirstLine
         "Eingabe",                                                // inputFirstLine
         "Speicher Chiffre",                                       // saveCipherText
         "Automatik",                                              // automatic
         "Lade Chiffre",                                           // loadCipherText
         "Start Konverter",                                        // startConverter
         "Schlüsselkarte ( Permutation)",                          // keyCardGroup
         "Prüfe Schlüssel",                                        // checkKey
         "Speicher Schlüssel",                                     // saveKey
         "Lade Schlüssel",                                         // loadKey
         "Zufallsschlüssel",                                       // randomKey
         "WartungsSchlüssel",                                      // maintenanceKey
         "Hilfe",                                                  // help
         "Fehler Schlüsselkarte!",                                 // cardRejected
         "Schlüsselkarte i.o !!",                                  // cardAccepted
         "Schlüsselscheiben falsch !!",                            // discsRejected
         "Schlüsselscheiben richtig",                              // discsAccepted
         "Schlüseldateien (*.key)|*.key",                          // keyLoadFilter
         "Schlüsseldateien (*.key)|*.key",                         // keySaveFilter
         "Chiffredateien (*.cif)|*.cif|Textdateien (*.txt)|*.txt", // cipherTextFilter
     },
     {true, true, 999, 643, 5,   14,  113, 520,   582,   583,
      153,  440,  472, 152, 336, 148, 73,  false, false, true},
     true,
     true},
    // English interleaved
    {"emulator-en-interleaved",
     {
         "Morvek add Cipher-Disc Rotation2",                   // windowCaption
         "Cipher-Disc",                                        // discGroup
         "Position the Disc",                                  // positionLabel
         "Number from Disc",                                   // discLabel
         "Cipher",                                             // encipherMode
         "Decipher",                                           // decipherMode
         "Leerzeichen / Space Drücke hier!",                   // spaceKey
         "Clear all Window",                                   // clearPanel
         "Output",                                             // outputFirstLine
         "Load",                                               // loadFirstLine
         "Input",                                              // inputFirstLine
         "Save CipherCode",                                    // saveCipherText
         "Automatic",                                          // automatic
         "Loade CipherCode",                                   // loadCipherText
         "Run Converter",                                      // startConverter
         "Cipher-Card",                                        // keyCardGroup
         "Check Cipher",                                       // checkKey
         "Save Cipher",                                        // saveKey
         "Load Cipher",                                        // loadKey
         "Random Cipher",                                      // randomKey
         "Service Cipher",                                     // maintenanceKey
         "Help",                                               // help
         "Error Cipher-Card!",                                 // cardRejected
         "Cipher-Card o.k !!",                                 // cardAccepted
         "Error Cipher-Disc !!",                               // discsRejected
         "Cipher-Disc o.k. ",                                  // discsAccepted
         "Datei from Cipher(*.key)|*.key",                     // keyLoadFilter
         "Datei from Cipher (*.key)|*.key",                    // keySaveFilter
         "Chiffredatei (*.cif)|*.cif|Textdatei (*.txt)|*.txt", // cipherTextFilter
     },
     {true, true, 999, 630, 8,   15,  97, 504,   574,   575,
      153,  432,  464, 118, 328, 126, 88, false, false, false},
     true,
     false},
}};

// The edition of a deliverable name, or nullptr.
constexpr const Edition* find(std::string_view deliverable) {
    // Linear scan comparing the whole name exactly, case included, so "emulator-de" or a name with
    // a trailing blank finds nothing.
    for (const Edition& e : kEditions) {
        if (deliverable == e.deliverable) {
            // The address of the entry inside kEditions, valid for the whole program.
            return &e;
        }
    }
    // Also the result for the empty name, which no edition has.
    return nullptr;
}

} // namespace morvek::expected
