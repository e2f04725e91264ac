#include "editions/edition.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace morvek {
namespace {

// Indices into kEditions: German
// chained (0), English chained (1), German interleaved (2), English
// interleaved (3).
constexpr std::size_t kDeChained = 0;
constexpr std::size_t kDeInterleaved = 2;
constexpr std::size_t kEnInterleaved = 3;

// gtest parameter names allow only letters, digits and '_'.
std::string testName(std::string_view rowName) {
    std::string name;
    for (const char c : rowName) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name;
}

struct TextRow {
    const char* row;
    const char* EditionTexts::*member;
    std::array<const char*, 4> expected;
};

// The editions' texts as the designers gave them, written down apart from
// editions.cpp.
const TextRow kTextRows[] = {
    {"window caption (Form1)",
     &EditionTexts::windowCaption,
     {"Morvek mit Schlüsselrotation1", "Morvek add Cipherrotation1",
      "Morvek mit Schlüsselrotation2", "Morvek add Cipher-Disc Rotation2"}},
    {"disc group (GroupBox1)",
     &EditionTexts::discGroup,
     {"Schlüsselscheiben", "Cipher-Disc", "Schlüsselscheiben", "Cipher-Disc"}},
    {"position row label (Label1)",
     &EditionTexts::positionLabel,
     {"Stellung der Scheiben", "Position the Disc", "Stellung der Scheiben", "Position the Disc"}},
    {"disc row label (Label2)",
     &EditionTexts::discLabel,
     {"Nummer der Scheibe", "Number from Disc", "Nummer der Scheibe", "Number from Disc"}},
    {"encipher mode button (RadioButton2)",
     &EditionTexts::encipherMode,
     {"Ciffrieren", "Coding", "Ciffrieren", "Cipher"}},
    {"decipher mode button (RadioButton1)",
     &EditionTexts::decipherMode,
     {"Dechiff", "Decoding", "Dechiff", "Decipher"}},
    {"space key (Button32)",
     &EditionTexts::spaceKey,
     {"Leerzeichen / Space Drücke hier!", "Space -- Press here!",
      "Leerzeichen / Space Drücke hier!", "Leerzeichen / Space Drücke hier!"}},
    {"clearing panel (Panel1)",
     &EditionTexts::clearPanel,
     {"Lösche alle Fensterinhalte !", "Clear all Window", "Alle Fenster löschen",
      "Clear all Window"}},
    {"output window's first line (Ausgabe)",
     &EditionTexts::outputFirstLine,
     {"Ausgabe", "Output", "Ausgabe", "Output"}},
    {"load window's first line (Lade)",
     &EditionTexts::loadFirstLine,
     {"Lade:", "Load:", "Lade", "Load"}},
    {"input window's first line (Eingabe)",
     &EditionTexts::inputFirstLine,
     {"Eingabe", "Input", "Eingabe", "Input"}},
    {"save cipher text (Button35)",
     &EditionTexts::saveCipherText,
     {"Speicher Chiffrat", "Save CipherCode", "Speicher Chiffre", "Save CipherCode"}},
    {"automatic processing (Button41)",
     &EditionTexts::automatic,
     {"Automatik", "Automatic", "Automatik", "Automatic"}},
    {"load cipher text (Button40)",
     &EditionTexts::loadCipherText,
     {"Lade Chiffrat", "Load CipherCode", "Lade Chiffre", "Loade CipherCode"}},
    {"start converter (Btstart)",
     &EditionTexts::startConverter,
     {"Starte Konverter", "Run Converter", "Start Konverter", "Run Converter"}},
    {"key-card group (GroupBox2)",
     &EditionTexts::keyCardGroup,
     {"Schlüsselkarte ( Permutation)", "Cipher-Card", "Schlüsselkarte ( Permutation)",
      "Cipher-Card"}},
    {"check key (Button38)",
     &EditionTexts::checkKey,
     {"Prüfe Schlüssel", "Check Cipher", "Prüfe Schlüssel", "Check Cipher"}},
    {"save key (Button37)",
     &EditionTexts::saveKey,
     {"Speicher Schlüssel", "Save Cipher", "Speicher Schlüssel", "Save Cipher"}},
    {"load key (Button39)",
     &EditionTexts::loadKey,
     {"Lade Schlüssel", "Load Cipher", "Lade Schlüssel", "Load Cipher"}},
    {"random key (Button42)",
     &EditionTexts::randomKey,
     {"Zufallsschlüssel", "Random-Cipher", "Zufallsschlüssel", "Random Cipher"}},
    {"maintenance key (Button36)",
     &EditionTexts::maintenanceKey,
     {"WartungsSchlüssel", "Sevice-Cipher", "WartungsSchlüssel", "Service Cipher"}},
    {"help (Button33)", &EditionTexts::help, {"Hilfe", "Help", "Hilfe", "Help"}},
    {"key check: key card rejected",
     &EditionTexts::cardRejected,
     {"Fehler Schlüsselkarte!", "Error Cipher-Card !", "Fehler Schlüsselkarte!",
      "Error Cipher-Card!"}},
    {"key check: key card accepted",
     &EditionTexts::cardAccepted,
     {"Schlüsselkarte i.o !!", "Cipher-Card o.k. !!", "Schlüsselkarte i.o !!",
      "Cipher-Card o.k !!"}},
    {"key check: discs rejected",
     &EditionTexts::discsRejected,
     {"Schlüsselscheiben falsch !!", "Error Cipher-Disc !!", "Schlüsselscheiben falsch !!",
      "Error Cipher-Disc !!"}},
    {"key check: discs accepted",
     &EditionTexts::discsAccepted,
     {"Schlüsselscheiben richtig", "Cipher-Disc o.k.", "Schlüsselscheiben richtig",
      "Cipher-Disc o.k. "}},
    {"key-file load filter (OpenDialog1)",
     &EditionTexts::keyLoadFilter,
     {"Schlüseldateien (*.key)|*.key", "Datei from Cipher (*.key)|*.key",
      "Schlüseldateien (*.key)|*.key", "Datei from Cipher(*.key)|*.key"}},
    {"key-file save filter (SaveDialog1)",
     &EditionTexts::keySaveFilter,
     {"Schlüsseldateien (*.key)|*.key", "Datei from Cipher (*.key)|*.key",
      "Schlüsseldateien (*.key)|*.key", "Datei from Cipher (*.key)|*.key"}},
    {"cipher-text filter",
     &EditionTexts::cipherTextFilter,
     {"Chiffredateien (*.cif)|*.cif|Textdatein (*.txt)|*.txt",
      "Chiffredatei (*.cif)|*.cif|Textdatei (*.txt)|*.txt",
      "Chiffredateien (*.cif)|*.cif|Textdateien (*.txt)|*.txt",
      "Chiffredatei (*.cif)|*.cif|Textdatei (*.txt)|*.txt"}},
};

void PrintTo(const TextRow& row, std::ostream* os) {
    *os << row.row;
}

class EditionTextTest : public testing::TestWithParam<TextRow> {};

TEST_P(EditionTextTest, EveryEditionHasTheTablesText) {
    const TextRow& row = GetParam();
    for (std::size_t e = 0; e < kEditions.size(); ++e) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        const char* actual = kEditions[e].texts.*row.member;
        ASSERT_NE(actual, nullptr);
        EXPECT_EQ(std::string_view(actual), std::string_view(row.expected[e]));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditionTextTest, testing::ValuesIn(kTextRows),
                         [](const testing::TestParamInfo<TextRow>& info) {
                             return testName(info.param.row);
                         });

TEST(EditionTextTable, CoversEveryMemberOnce) {
    static_assert(sizeof(EditionTexts) == std::size(kTextRows) * sizeof(const char*),
                  "a member of EditionTexts has no row in kTextRows");
    std::set<std::string> names;
    for (std::size_t i = 0; i < std::size(kTextRows); ++i) {
        EXPECT_TRUE(names.insert(testName(kTextRows[i].row)).second) << kTextRows[i].row;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(kTextRows[i].member, kTextRows[j].member) << kTextRows[i].row;
        }
    }
}

// The source is UTF-8, so the expected texts above are too; pin the bytes
// once so that a change of the source encoding cannot pass unnoticed.
TEST(EditionTextBytes, UmlautsAreUtf8) {
    EXPECT_STREQ(kEditions[kDeChained].texts.clearPanel, "L\xC3\xB6sche alle Fensterinhalte !");
    EXPECT_STREQ(kEditions[kDeChained].texts.checkKey, "Pr\xC3\xBC"
                                                       "fe Schl\xC3\xBC"
                                                       "ssel");
    EXPECT_STREQ(kEditions[kEnInterleaved].texts.spaceKey, "Leerzeichen / Space Dr\xC3\xBC"
                                                           "cke hier!");
}

TEST(EditionTextBytes, EnglishInterleavedDiscsAcceptedEndsWithABlank) {
    const std::string_view text = kEditions[kEnInterleaved].texts.discsAccepted;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.size(), std::strlen("Cipher-Disc o.k. "));
}

TEST(EditionTextBytes, GermanKeyLoadAndSaveFiltersDiffer) {
    for (const std::size_t e : {kDeChained, kDeInterleaved}) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        EXPECT_NE(std::string_view(kEditions[e].texts.keyLoadFilter),
                  std::string_view(kEditions[e].texts.keySaveFilter));
    }
}

struct IntSettingRow {
    const char* setting;
    int EditionSettings::*member;
    std::array<int, 4> expected;
};

// The designed settings of each edition.
const IntSettingRow kIntSettingRows[] = {
    {"designed width", &EditionSettings::width, {999, 1015, 999, 999}},
    {"designed height", &EditionSettings::height, {619, 671, 643, 630}},
    {"designed place left", &EditionSettings::left, {14, 2, 5, 8}},
    {"designed place top", &EditionSettings::top, {8, 8, 14, 15}},
    {"Lade height", &EditionSettings::ladeHeight, {89, 105, 113, 97}},
    {"Eingabe top", &EditionSettings::eingabeTop, {496, 512, 520, 504}},
    {"Button29 top", &EditionSettings::button29Top, {566, 582, 582, 574}},
    {"Button33 top", &EditionSettings::button33Top, {567, 583, 583, 575}},
    {"text-file button width", &EditionSettings::fileButtonWidth, {129, 153, 153, 153}},
    {"Button40 top", &EditionSettings::button40Top, {432, 440, 440, 432}},
    {"Btstart top", &EditionSettings::btstartTop, {464, 472, 472, 464}},
    {"Label1 width", &EditionSettings::label1Width, {152, 118, 152, 118}},
    {"Label2 left", &EditionSettings::label2Left, {336, 328, 336, 328}},
    {"Label2 width", &EditionSettings::label2Width, {148, 126, 148, 126}},
    {"RadioButton1 width", &EditionSettings::radioButton1Width, {73, 90, 73, 88}},
};

void PrintTo(const IntSettingRow& row, std::ostream* os) {
    *os << row.setting;
}

class EditionIntSettingTest : public testing::TestWithParam<IntSettingRow> {};

TEST_P(EditionIntSettingTest, EveryEditionHasTheTablesValue) {
    const IntSettingRow& row = GetParam();
    for (std::size_t e = 0; e < kEditions.size(); ++e) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        EXPECT_EQ(kEditions[e].settings.*row.member, row.expected[e]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditionIntSettingTest, testing::ValuesIn(kIntSettingRows),
                         [](const testing::TestParamInfo<IntSettingRow>& info) {
                             return testName(info.param.setting);
                         });

struct BoolSettingRow {
    const char* setting;
    bool EditionSettings::*member;
    std::array<bool, 4> expected;
};

const BoolSettingRow kBoolSettingRows[] = {
    // English chained alone has an ordinary sizeable frame.
    {"tool window", &EditionSettings::toolWindow, {true, false, true, true}},
    // English chained: "whole window 1015 x 671"; the others: client area.
    {"size is client area", &EditionSettings::sizeIsClientArea, {true, false, true, true}},
    {"Button35 designed enabled", &EditionSettings::button35Enabled, {false, true, false, false}},
    {"Button40 designed enabled", &EditionSettings::button40Enabled, {false, true, false, false}},
    {"Button41 designed enabled", &EditionSettings::button41Enabled, {false, true, true, false}},
};

void PrintTo(const BoolSettingRow& row, std::ostream* os) {
    *os << row.setting;
}

class EditionBoolSettingTest : public testing::TestWithParam<BoolSettingRow> {};

TEST_P(EditionBoolSettingTest, EveryEditionHasTheTablesValue) {
    const BoolSettingRow& row = GetParam();
    for (std::size_t e = 0; e < kEditions.size(); ++e) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        EXPECT_EQ(kEditions[e].settings.*row.member, row.expected[e]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditionBoolSettingTest, testing::ValuesIn(kBoolSettingRows),
                         [](const testing::TestParamInfo<BoolSettingRow>& info) {
                             return testName(info.param.setting);
                         });

struct EditionRow {
    const char* deliverable;
    SteppingScheme stepping;
    bool randomKeyDisablesCipherButtons;
};

// The editions; the index is the edition's place
// in kEditions.
const EditionRow kEditionRows[] = {
    {"emulator-de-chained", SteppingScheme::Chained, false},
    {"emulator-en-chained", SteppingScheme::Chained, false},
    {"emulator-de-interleaved", SteppingScheme::Interleaved, true},
    {"emulator-en-interleaved", SteppingScheme::Interleaved, true},
};

class EditionTest : public testing::TestWithParam<std::size_t> {};

TEST_P(EditionTest, DeliverableSteppingAndRandomKey) {
    const EditionRow& row = kEditionRows[GetParam()];
    const Edition& edition = kEditions[GetParam()];
    EXPECT_EQ(edition.deliverable, std::string_view(row.deliverable));
    EXPECT_EQ(edition.stepping, row.stepping);
    EXPECT_EQ(edition.randomKeyDisablesCipherButtons, row.randomKeyDisablesCipherButtons);
}

TEST_P(EditionTest, FindEditionReturnsThatEdition) {
    const EditionRow& row = kEditionRows[GetParam()];
    EXPECT_EQ(findEdition(row.deliverable), &kEditions[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionTest, testing::Range<std::size_t>(0, 4),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return testName(kEditionRows[info.param].deliverable);
                         });

class UnknownEditionTest : public testing::TestWithParam<const char*> {};

TEST_P(UnknownEditionTest, FindEditionReturnsNull) {
    EXPECT_EQ(findEdition(GetParam()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Names, UnknownEditionTest,
                         testing::Values("emulator-fr-chained", "", "emulator-de-chained ",
                                         "Emulator-de-chained", "emulator-de", "emulator"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const std::string name = testName(info.param);
                             return std::to_string(info.index) + (name.empty() ? "" : "_" + name);
                         });

} // namespace
} // namespace morvek
