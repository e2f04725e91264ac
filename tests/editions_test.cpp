/*
 * Checks the program's edition table, kEditions, against the tests' own copy in
 * expected::kEditions. Each row of a pointer-to-member table names one text or setting. Its
 * parameterized test walks every edition, pairing kEditions[e] with expected::kEditions[e], so
 * both tables must list the editions in the same order. Static asserts and a duplicate check keep
 * the text rows covering each member of EditionTexts once. Further tests pin UTF-8 bytes and a few
 * single strings, then check each edition's deliverable name, stepping scheme and random-key flag,
 * and that findEdition finds exactly these names.
 */
#include "editions/edition.h"
#include "tests/expected_editions.h"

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
// Only the indices some test names directly are declared; English chained (1) is reached only
// through the loops.
constexpr std::size_t kDeInterleaved = 2;
constexpr std::size_t kEnInterleaved = 3;

// gtest parameter names allow only letters, digits and '_'.
std::string testName(std::string_view rowName) {
    // Keeps letters and digits and turns each run of other characters into one '_', never leading:
    // "window caption (Form1)" becomes "window_caption_Form1", and a name with no letter or digit
    // becomes empty.
    std::string name;
    for (const char c : rowName) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    // A trailing run, such as the ')' of "(Form1)", left one '_' at the end, which is removed
    // here.
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name;
}

// row is both the printed description and the source of the generated test name; member and want
// select the same text in the program's EditionTexts and in expected::Texts.
struct TextRow {
    const char* row;
    const char* EditionTexts::*member;
    const char* expected::Texts::*want;
};

// Each row compares one member of the program's editions with the tests' own
// table of the designers' wording.
const TextRow kTextRows[] = {
    {"window caption (Form1)", &EditionTexts::windowCaption, &expected::Texts::windowCaption},
    {"disc group (GroupBox1)", &EditionTexts::discGroup, &expected::Texts::discGroup},
    {"position row label (Label1)", &EditionTexts::positionLabel, &expected::Texts::positionLabel},
    {"disc row label (Label2)", &EditionTexts::discLabel, &expected::Texts::discLabel},
    {"encipher mode button (RadioButton2)", &EditionTexts::encipherMode,
     &expected::Texts::encipherMode},
    {"decipher mode button (RadioButton1)", &EditionTexts::decipherMode,
     &expected::Texts::decipherMode},
    {"space key (Button32)", &EditionTexts::spaceKey, &expected::Texts::spaceKey},
    {"clearing panel (Panel1)", &EditionTexts::clearPanel, &expected::Texts::clearPanel},
    {"output window's first line (Ausgabe)", &EditionTexts::outputFirstLine,
     &expected::Texts::outputFirstLine},
    {"load window's first line (Lade)", &EditionTexts::loadFirstLine,
     &expected::Texts::loadFirstLine},
    {"input window's first line (Eingabe)", &EditionTexts::inputFirstLine,
     &expected::Texts::inputFirstLine},
    {"save cipher text (Button35)", &EditionTexts::saveCipherText,
     &expected::Texts::saveCipherText},
    {"automatic processing (Button41)", &EditionTexts::automatic, &expected::Texts::automatic},
    {"load cipher text (Button40)", &EditionTexts::loadCipherText,
     &expected::Texts::loadCipherText},
    {"start converter (Btstart)", &EditionTexts::startConverter, &expected::Texts::startConverter},
    {"key-card group (GroupBox2)", &EditionTexts::keyCardGroup, &expected::Texts::keyCardGroup},
    {"check key (Button38)", &EditionTexts::checkKey, &expected::Texts::checkKey},
    {"save key (Button37)", &EditionTexts::saveKey, &expected::Texts::saveKey},
    {"load key (Button39)", &EditionTexts::loadKey, &expected::Texts::loadKey},
    {"random key (Button42)", &EditionTexts::randomKey, &expected::Texts::randomKey},
    {"maintenance key (Button36)", &EditionTexts::maintenanceKey, &expected::Texts::maintenanceKey},
    {"help (Button33)", &EditionTexts::help, &expected::Texts::help},
    {"key check: key card rejected", &EditionTexts::cardRejected, &expected::Texts::cardRejected},
    {"key check: key card accepted", &EditionTexts::cardAccepted, &expected::Texts::cardAccepted},
    {"key check: discs rejected", &EditionTexts::discsRejected, &expected::Texts::discsRejected},
    {"key check: discs accepted", &EditionTexts::discsAccepted, &expected::Texts::discsAccepted},
    {"key-file load filter (OpenDialog1)", &EditionTexts::keyLoadFilter,
     &expected::Texts::keyLoadFilter},
    {"key-file save filter (SaveDialog1)", &EditionTexts::keySaveFilter,
     &expected::Texts::keySaveFilter},
    {"cipher-text filter", &EditionTexts::cipherTextFilter, &expected::Texts::cipherTextFilter},
};

// gtest calls this to print a parameter, so a failing row is reported by its description rather
// than by its raw bytes.
void PrintTo(const TextRow& row, std::ostream* os) {
    *os << row.row;
}

class EditionTextTest : public testing::TestWithParam<TextRow> {};

// One test per row; SCOPED_TRACE adds the deliverable to any failure, so the edition is known even
// though all editions share one test.
TEST_P(EditionTextTest, EveryEditionHasTheTablesText) {
    const TextRow& row = GetParam();
    for (std::size_t e = 0; e < kEditions.size(); ++e) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        const char* actual = kEditions[e].texts.*row.member;
        // A null member fails on its own and stops the test here, since a string_view cannot be
        // built from null.
        ASSERT_NE(actual, nullptr);
        EXPECT_EQ(std::string_view(actual),
                  std::string_view(expected::kEditions[e].texts.*row.want));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditionTextTest, testing::ValuesIn(kTextRows),
                         [](const testing::TestParamInfo<TextRow>& info) {
                             return testName(info.param.row);
                         });

TEST(EditionTextTable, CoversEveryMemberOnce) {
    // With every member a const char*, the size counts the members, so an added or removed member
    // without its row fails to compile. It cannot see a missing row balanced by a duplicated one;
    // the loop below catches that.
    static_assert(sizeof(EditionTexts) == std::size(kTextRows) * sizeof(const char*),
                  "a member of EditionTexts has no row in kTextRows");
    // Equal sizes keep the two structs at the same member count; rows pair members by pointer, so
    // their declaration order may differ.
    static_assert(sizeof(expected::Texts) == sizeof(EditionTexts),
                  "the tests' table and the program's editions hold different rows");
    std::set<std::string> names;
    for (std::size_t i = 0; i < std::size(kTextRows); ++i) {
        // Generated names must differ too, since gtest needs each parameter name to be unique.
        EXPECT_TRUE(names.insert(testName(kTextRows[i].row)).second) << kTextRows[i].row;
        for (std::size_t j = 0; j < i; ++j) {
            // Compares each row's member with every earlier row's, so a duplicated member fails
            // under the later row's description.
            EXPECT_NE(kTextRows[i].member, kTextRows[j].member) << kTextRows[i].row;
        }
    }
}

// The source is UTF-8, so the expected texts above are too; pin the bytes
// once so that a change of the source encoding cannot pass unnoticed.
TEST(EditionTextBytes, UmlautsAreUtf8) {
    EXPECT_STREQ(kEditions[kDeChained].texts.clearPanel, "L\xC3\xB6sche alle Fensterinhalte !");
    // The literals are split so that each \x escape ends where it should; otherwise the following
    // 'f', 'e' and 'c' are hex digits and would be read as part of the escape.
    EXPECT_STREQ(kEditions[kDeChained].texts.checkKey, "Pr\xC3\xBC"
                                                       "fe Schl\xC3\xBC"
                                                       "ssel");
    EXPECT_STREQ(kEditions[kEnInterleaved].texts.spaceKey, "Leerzeichen / Space Dr\xC3\xBC"
                                                           "cke hier!");
}

TEST(EditionTextBytes, EnglishInterleavedDiscsAcceptedEndsWithABlank) {
    // The trailing blank belongs to the designed text; the length of "Cipher-Disc o.k. ", 17,
    // shows that it is the only addition.
    const std::string_view text = kEditions[kEnInterleaved].texts.discsAccepted;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.size(), std::strlen("Cipher-Disc o.k. "));
}

TEST(EditionTextBytes, GermanKeyLoadAndSaveFiltersDiffer) {
    // In both German editions the load filter is worded differently from the save filter; a change
    // that made them equal would fail here.
    for (const std::size_t e : {kDeChained, kDeInterleaved}) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        EXPECT_NE(std::string_view(kEditions[e].texts.keyLoadFilter),
                  std::string_view(kEditions[e].texts.keySaveFilter));
    }
}

// Same scheme as TextRow, for the int settings.
struct IntSettingRow {
    const char* setting;
    int EditionSettings::*member;
    int expected::Settings::*want;
};

// The designed settings of each edition.
const IntSettingRow kIntSettingRows[] = {
    {"designed width", &EditionSettings::width, &expected::Settings::width},
    {"designed height", &EditionSettings::height, &expected::Settings::height},
    {"designed place left", &EditionSettings::left, &expected::Settings::left},
    {"designed place top", &EditionSettings::top, &expected::Settings::top},
    {"Lade height", &EditionSettings::ladeHeight, &expected::Settings::ladeHeight},
    {"Eingabe top", &EditionSettings::eingabeTop, &expected::Settings::eingabeTop},
    {"Button29 top", &EditionSettings::button29Top, &expected::Settings::button29Top},
    {"Button33 top", &EditionSettings::button33Top, &expected::Settings::button33Top},
    {"text-file button width", &EditionSettings::fileButtonWidth,
     &expected::Settings::fileButtonWidth},
    {"Button40 top", &EditionSettings::button40Top, &expected::Settings::button40Top},
    {"Btstart top", &EditionSettings::btstartTop, &expected::Settings::btstartTop},
    {"Label1 width", &EditionSettings::label1Width, &expected::Settings::label1Width},
    {"Label2 left", &EditionSettings::label2Left, &expected::Settings::label2Left},
    {"Label2 width", &EditionSettings::label2Width, &expected::Settings::label2Width},
    {"RadioButton1 width", &EditionSettings::radioButton1Width,
     &expected::Settings::radioButton1Width},
};

void PrintTo(const IntSettingRow& row, std::ostream* os) {
    *os << row.setting;
}

class EditionIntSettingTest : public testing::TestWithParam<IntSettingRow> {};

TEST_P(EditionIntSettingTest, EveryEditionHasTheTablesValue) {
    const IntSettingRow& row = GetParam();
    for (std::size_t e = 0; e < kEditions.size(); ++e) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        // Compared by value for every edition, in the same way as the texts.
        EXPECT_EQ(kEditions[e].settings.*row.member, expected::kEditions[e].settings.*row.want);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditionIntSettingTest, testing::ValuesIn(kIntSettingRows),
                         [](const testing::TestParamInfo<IntSettingRow>& info) {
                             return testName(info.param.setting);
                         });

struct BoolSettingRow {
    const char* setting;
    bool EditionSettings::*member;
    bool expected::Settings::*want;
};

// The bool settings need their own row type, because their member pointers have a different type
// from the int ones.
const BoolSettingRow kBoolSettingRows[] = {
    // English chained alone has an ordinary sizeable frame.
    {"tool window", &EditionSettings::toolWindow, &expected::Settings::toolWindow},
    // English chained: "whole window 1015 x 671"; the others: client area.
    {"size is client area", &EditionSettings::sizeIsClientArea,
     &expected::Settings::sizeIsClientArea},
    {"Button35 designed enabled", &EditionSettings::button35Enabled,
     &expected::Settings::button35Enabled},
    {"Button40 designed enabled", &EditionSettings::button40Enabled,
     &expected::Settings::button40Enabled},
    {"Button41 designed enabled", &EditionSettings::button41Enabled,
     &expected::Settings::button41Enabled},
};

void PrintTo(const BoolSettingRow& row, std::ostream* os) {
    *os << row.setting;
}

class EditionBoolSettingTest : public testing::TestWithParam<BoolSettingRow> {};

TEST_P(EditionBoolSettingTest, EveryEditionHasTheTablesValue) {
    const BoolSettingRow& row = GetParam();
    for (std::size_t e = 0; e < kEditions.size(); ++e) {
        SCOPED_TRACE(std::string(kEditions[e].deliverable));
        EXPECT_EQ(kEditions[e].settings.*row.member, expected::kEditions[e].settings.*row.want);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditionBoolSettingTest, testing::ValuesIn(kBoolSettingRows),
                         [](const testing::TestParamInfo<BoolSettingRow>& info) {
                             return testName(info.param.setting);
                         });

// The expected deliverable name, stepping scheme and random-key flag of one edition, indexed like
// kEditions.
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

// The row and the edition are looked up by the same index, so kEditionRows must follow the order
// of kEditions.
TEST_P(EditionTest, DeliverableSteppingAndRandomKey) {
    const EditionRow& row = kEditionRows[GetParam()];
    const Edition& edition = kEditions[GetParam()];
    EXPECT_EQ(edition.deliverable, std::string_view(row.deliverable));
    EXPECT_EQ(edition.stepping, row.stepping);
    EXPECT_EQ(edition.randomKeyDisablesCipherButtons, row.randomKeyDisablesCipherButtons);
}

TEST_P(EditionTest, FindEditionReturnsThatEdition) {
    const EditionRow& row = kEditionRows[GetParam()];
    // Compared by address: findEdition must return the entry inside kEditions itself.
    EXPECT_EQ(findEdition(row.deliverable), &kEditions[GetParam()]);
}

// Indices 0 to 3; the end value, 4, is excluded.
INSTANTIATE_TEST_SUITE_P(Editions, EditionTest, testing::Range<std::size_t>(0, 4),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return testName(kEditionRows[info.param].deliverable);
                         });

class UnknownEditionTest : public testing::TestWithParam<const char*> {};

TEST_P(UnknownEditionTest, FindEditionReturnsNull) {
    EXPECT_EQ(findEdition(GetParam()), nullptr);
}

// Lookup is exact. A trailing blank, a capital letter, a missing suffix or the empty name all find
// nothing.
INSTANTIATE_TEST_SUITE_P(Names, UnknownEditionTest,
                         testing::Values("emulator-fr-chained", "", "emulator-de-chained ",
                                         "Emulator-de-chained", "emulator-de", "emulator"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Prefixes the index so that every name is unique and non-empty: ""
                             // gives "1", and "emulator-fr-chained" gives "1"'s neighbour
                             // "0_emulator_fr_chained".
                             const std::string name = testName(info.param);
                             return std::to_string(info.index) + (name.empty() ? "" : "_" + name);
                         });

} // namespace
} // namespace morvek
