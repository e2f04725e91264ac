/*
 * Drives the cipher machine's panel window through its key-card, disc and position lists, its
 * check, maintenance-key and mode buttons, its symbol keys, keyboard shortcuts and clearing panel,
 * and checks what the window shows and stores. Before each test, init resets the seams and opens a
 * fresh window for the "emulator-de-chained" edition. Error boxes are collected in seams_.errors
 * rather than shown. Expected cipher output comes from Reference, a separate Machine built from
 * the lists the window shows. Reference must be built before the presses it predicts, because each
 * answer steps its copy of the positions just as the window steps its own lists. Helpers read
 * lists and machine records into Ints so that QCOMPARE can report whole keys at once.
 */
#include "editions/edition.h"
#include "errors/errors.h"
#include "interleaved/interleaved_stepping.h"
#include "keys/key_check.h"
#include "machine/array_panel.h"
#include "machine/machine.h"
#include "panel/tform1.h"
#include "platform/error_box.h"
#include "platform/file_dialog.h"
#include "tests/window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace morvek;
using namespace morvek::fixture;

namespace {

constexpr int kY = 30; // the Y symbol in that order

const expected::Texts& kGerman = expected::kEditions[0].texts;
// The expected Ausgabe after a check: an accepted key gives the card line and then the discs line;
// a refused card gives only its own line, so the discs are never judged; refused discs give the
// card-accepted line followed by the discs-rejected line.
const QString kAccepted = lines({kGerman.cardAccepted, kGerman.discsAccepted});
const QString kRefused = lines({kGerman.cardRejected});
const QString kDiscsRefused = lines({kGerman.cardAccepted, kGerman.discsRejected});

using Ints = QList<int>;

// Copies the fixture's maintenance card into Ints so it compares directly with lists read from the
// window; maintenanceDiscs does the same for the disc order.
Ints maintenanceCard() {
    return Ints(kMaintenanceCard.begin(), kMaintenanceCard.end());
}
Ints maintenanceDiscs() {
    return Ints(kMaintenanceDiscs.begin(), kMaintenanceDiscs.end());
}

// Reads list k into out[k-1], since the window's lists are numbered from 1. Index 0 is the empty
// item that the refusal tests choose, so a card value is a symbol number.
Ints cardShown(const TForm1& form) {
    Ints out;
    for (int k = 1; k <= kSymbolCount; ++k) {
        out << form.ComboBox[k]->currentIndex();
    }
    return out;
}

Ints discsShown(const TForm1& form) {
    Ints out;
    for (int p = 1; p <= kPlaceCount; ++p) {
        out << form.ComboBoxS[p]->currentIndex();
    }
    return out;
}

// Reads the current index of each position list; kAllA shows that index 8 is "A".
Ints positionsShown(const TForm1& form) {
    Ints out;
    for (int p = 1; p <= kPlaceCount; ++p) {
        out << form.ComboBoxSS[p]->currentIndex();
    }
    return out;
}

const Ints kAllA{8, 8, 8, 8, 8}; // index of "A" in every position list

// Takes kPlaceCount indices, one per place, in place order; positions.at() asserts on a shorter
// list.
void setPositions(TForm1& form, const Ints& positions) {
    for (int p = 1; p <= kPlaceCount; ++p) {
        form.ComboBoxSS[p]->setCurrentIndex(positions.at(p - 1));
    }
}

// Sets the lists with setCurrentIndex, which never emits QComboBox::activated. Tests that use this
// therefore click Button[38] to run the check, unlike choose, which goes through the popup.
void setKeyByProgram(TForm1& form, const Ints& card, const Ints& discs) {
    for (int k = 1; k <= kSymbolCount; ++k) {
        form.ComboBox[k]->setCurrentIndex(card.at(k - 1));
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        form.ComboBoxS[p]->setCurrentIndex(discs.at(p - 1));
    }
}

// KeyCardPerm is read after a check; checkVerdicts expects it to follow the card only when the
// card is accepted, and to keep the old key otherwise.
Ints recordCard(const TForm1& form) {
    Ints out;
    for (int k = 1; k <= kSymbolCount; ++k) {
        out << form.machine.KeyRecord.KeyCard[k];
    }
    return out;
}

// checkVerdicts and duplicateDiscChoice expect the disc order in the record to follow the lists
// whenever the card is accepted, even if the discs themselves are refused.
Ints recordDiscs(const TForm1& form) {
    Ints out;
    for (int p = 1; p <= kPlaceCount; ++p) {
        out << form.machine.KeyRecord.DiscOrder[p];
    }
    return out;
}

// checkVerdicts expects KeyCardPerm to equal the lists after every check, whatever the verdict, so
// it shows what the check read.
Ints permCard(const TForm1& form) {
    Ints out;
    for (int k = 1; k <= kSymbolCount; ++k) {
        out << form.machine.KeyCardPerm[k];
    }
    return out;
}

Ints inverseCard(const TForm1& form) {
    Ints out;
    for (int k = 1; k <= kSymbolCount; ++k) {
        out << form.machine.KeyCardInverse[k];
    }
    return out;
}

// Builds the inverse permutation by writing position k at slot card[k-1]-1. For example, a card
// {3,1,2} gives out[2]=1, out[0]=2 and out[1]=3, so the result is {2,3,1}. Every entry must lie in
// 1..kSymbolCount, which is why it is only used on accepted cards.
Ints inverseOf(const Ints& card) {
    Ints out(kSymbolCount, 0);
    for (int k = 1; k <= kSymbolCount; ++k) {
        out[card.at(k - 1) - 1] = k;
    }
    return out;
}

// Each list keeps its own number; checkVerdicts shows the check accepts this card like any other
// permutation.
Ints identityCard() {
    Ints out;
    for (int k = 1; k <= kSymbolCount; ++k) {
        out << k;
    }
    return out;
}

// std::all_of is true for an empty widget list, so the result holds trivially when there are no
// widgets.
bool allEnabled(const QList<QWidget*>& ws, bool enabled) {
    return std::all_of(ws.begin(), ws.end(),
                       [enabled](QWidget* w) { return w->isEnabled() == enabled; });
}

// The operator picks an item from the list's popup with the keyboard, as
// with the mouse: one activation after the new selection is in place.
void choose(QComboBox* list, int index) {
    // The popup must be open for its view to take the keyboard. Return on the view commits the
    // highlighted row, emits activated and closes the popup; QTRY_VERIFY waits for the popup to
    // close before the index is compared.
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(list->currentIndex(), index);
}

// Space has no "&"-mnemonic text to search by, so it is found by its index. Every other key is the
// first button whose text is "&" followed by the character. The function returns nullptr when no
// button matches, for example a character the panel has no key for.
QPushButton* keyFor(const TForm1& form, QChar c) {
    if (c == u'_') {
        return form.Button[32];
    }
    for (QPushButton* b : form.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("&") + c) {
            return b;
        }
    }
    return nullptr;
}

// QVERIFY2 only returns from press, and the message names the missing character; type therefore
// checks the failure flag itself.
void press(const TForm1& form, QChar c) {
    QPushButton* key = keyFor(form, c);
    QVERIFY2(key != nullptr, qPrintable(QString(c)));
    QTest::mouseClick(key, Qt::LeftButton);
}

// Stops at the first failed press, so a missing key is reported once rather than followed by a run
// of further failures.
void type(const TForm1& form, const QString& text) {
    for (const QChar c : text) {
        press(form, c);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

// Converts the machine's std::string texts byte for byte, so they can be compared with QString
// widget texts.
QString qs(const std::string& s) {
    return QString::fromLatin1(s);
}

// The machine alone, at the key, positions and mode the window shows now.
struct Reference {
    Machine machine;
    ArrayPanel panel;

    // The stepping comes from the window's edition, so the interleaved edition is predicted with
    // its own scheme. checkKey is given the card and discs before pos is filled. Whatever it does
    // to the positions, the reference therefore starts from the positions the window shows now.
    explicit Reference(const TForm1& form) : machine(steppingOf(form.edition().stepping)) {
        for (int k = 1; k <= kSymbolCount; ++k) {
            panel.card[static_cast<std::size_t>(k - 1)] = form.ComboBox[k]->currentIndex();
        }
        for (int p = 1; p <= kPlaceCount; ++p) {
            panel.discs[static_cast<std::size_t>(p - 1)] = form.ComboBoxS[p]->currentIndex();
        }
        checkKey(machine, panel);
        for (int p = 1; p <= kPlaceCount; ++p) {
            panel.pos[static_cast<std::size_t>(p - 1)] = form.ComboBoxSS[p]->currentIndex();
        }
        // RadioButton2 is the encipher button and RadioButton1 the decipher one, as modeButtons
        // checks.
        panel.encipher = form.RadioButton2->isChecked();
    }

    // Each call steps panel.pos through Rotation. Calls must therefore come in the same order and
    // number as the window's presses, and answer(s) for the same s gives different characters on
    // later calls.
    char answer(int symbol) {
        machine.InputSymbol = symbol;
        machine.Rotation(panel);
        return machine.SymbolChars[machine.CipherValue];
    }

    // Gives the positions after all answers so far, for comparison with the window's position
    // lists after the same presses.
    Ints positions() const { return Ints(panel.pos.begin(), panel.pos.end()); }
};

} // namespace

class PanelKeysTest : public QObject {
    Q_OBJECT

    WindowSeams seams_;
    std::unique_ptr<TForm1> form_;

    // The previous window is destroyed before the new one is built, so two windows never exist at
    // once. Activation only warns when it fails, although the keyboard and mnemonic tests need the
    // focus it brings.
    TForm1& open(const char* deliverable) {
        form_.reset();
        form_ = std::make_unique<TForm1>(editionNamed(deliverable));
        form_->show();
        form_->activateWindow();
        if (!QTest::qWaitForWindowActive(form_.get())) {
            qWarning("window not active");
        }
        return *form_;
    }

    // What a refused or failed check leaves: the keyboard inert.
    void verifyKeyboardInert(TForm1& form) {
        // Everything a press could change is recorded first: the texts, the positions and the
        // input symbol. A letter key and the space key are then pressed, and all of it is expected
        // to stay the same. Space is Button[32], which is enabled only in encipher mode, the mode
        // these callers are in.
        const std::string input = form.InputText;
        const std::string output = form.OutputText;
        const QString eingabe = form.Eingabe->text();
        const QString ausgabe = form.Ausgabe->text();
        const Ints positions = positionsShown(form);
        const int symbol = form.machine.InputSymbol;
        press(form, u'K');
        press(form, u'_');
        QCOMPARE(form.InputText, input);
        QCOMPARE(form.OutputText, output);
        QCOMPARE(form.Eingabe->text(), eingabe);
        QCOMPARE(form.Ausgabe->text(), ausgabe);
        QCOMPARE(positionsShown(form), positions);
        QCOMPARE(form.machine.InputSymbol, symbol);
        // Inert keys stay enabled.
        QVERIFY(keyFor(form, u'K')->isEnabled());
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void stateAfterStartUp();
    void checkVerdicts_data();
    void checkVerdicts();
    void refusedChoice_data();
    void refusedChoice();
    void duplicateDiscChoice_data();
    void duplicateDiscChoice();
    void exchangeTwoEntries_data();
    void exchangeTwoEntries();
    void listsCheckWhileButton38Disabled();
    void checkAgainKeepsTexts();
    void listWithoutSelection_data();
    void listWithoutSelection();
    void maintenanceKeyFromAnyState_data();
    void maintenanceKeyFromAnyState();

    void eachKeyEntersItsCharacter_data();
    void eachKeyEntersItsCharacter();
    void spaceKey();
    void ySymbolShownByMode_data();
    void ySymbolShownByMode();
    void modeButtons_data();
    void modeButtons();
    void modeSwitchMidText();
    void clearingPanel_data();
    void clearingPanel();
    void firstPressReplacesCheckLines();
    void pressesAccumulate_data();
    void pressesAccumulate();

    void mnemonicWithoutAlt_data();
    void mnemonicWithoutAlt();
    void mnemonicWithAlt_data();
    void mnemonicWithAlt();
    void focusedListOrTextTakesCharacter_data();
    void focusedListOrTextTakesCharacter();

    void roundTrip_data();
    void roundTrip();
};

void PanelKeysTest::initTestCase() {
    // No test here runs a file dialog; should one open, it is cancelled and
    // the test fails.
    seams_.install();
}

void PanelKeysTest::cleanupTestCase() {
    seams_.uninstall();
}

// Each test begins on a new window. stateAfterStartUp shows that such a window starts with the
// maintenance key, both verdicts at 1, all positions at "A" and the accepted lines shown.
void PanelKeysTest::init() {
    seams_.reset();
    open("emulator-de-chained");
}

// The window goes first, and the seams are checked afterwards, so every dialog the test expected
// is counted as answered.
void PanelKeysTest::cleanup() {
    form_.reset();
    seams_.verifyAllAnswered();
}

void PanelKeysTest::stateAfterStartUp() {
    TForm1& form = *form_;
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    QCOMPARE(cardShown(form), maintenanceCard());
    QCOMPARE(discsShown(form), maintenanceDiscs());
    QCOMPARE(recordCard(form), maintenanceCard());
    QCOMPARE(recordDiscs(form), maintenanceDiscs());
    QCOMPARE(permCard(form), maintenanceCard());
    // The inverse is compared with one computed here, not read back, so a permutation stored
    // without its inverse would be caught.
    QCOMPARE(inverseCard(form), inverseOf(maintenanceCard()));
    QCOMPARE(positionsShown(form), kAllA);
    QVERIFY(form.Button[38]->isEnabled());
    QVERIFY(allEnabled(sixKeyControls(form), true));
    QCOMPARE(form.Ausgabe->text(), kAccepted);
    QCOMPARE(form.Eingabe->text(), QString());

    // The first press enciphers at once.
    Reference ref(form);
    // The reference is built before the press because the press moves the window's positions;
    // after it, both should show the same positions.
    const char expected = ref.answer(symbolOfChar('A'));
    press(form, u'A');
    QCOMPARE(form.OutputText, std::string(1, expected));
    QCOMPARE(positionsShown(form), ref.positions());
    QVERIFY(seams_.errors.isEmpty());
}

// Each row gives the card, the disc order and the Ausgabe the check must write. Card entries are
// symbol numbers, with 0 as the empty item. Disc entries are 0-based disc indices, as the row
// "discs in order" shows with {0,1,2,3,4}.
void PanelKeysTest::checkVerdicts_data() {
    QTest::addColumn<Ints>("card");
    QTest::addColumn<Ints>("discs");
    QTest::addColumn<QString>("output");

    const Ints m = maintenanceCard();
    const Ints d = maintenanceDiscs();
    Ints emptyFirst = m;
    emptyFirst[0] = 0;
    Ints emptyLast = m;
    // Slot 30 is ComboBox31, the last list in these rows.
    emptyLast[30] = 0;
    Ints twice = m;
    // ComboBox5 takes ComboBox6's symbol, so one symbol appears twice and another is missing.
    twice[4] = twice[5];
    Ints allSame(kSymbolCount, 7);

    QTest::newRow("maintenance key") << m << d << kAccepted;
    QTest::newRow("card that keeps every symbol") << identityCard() << d << kAccepted;
    QTest::newRow("discs in order") << m << Ints{0, 1, 2, 3, 4} << kAccepted;
    QTest::newRow("empty first entry") << emptyFirst << d << kRefused;
    QTest::newRow("empty last entry") << emptyLast << d << kRefused;
    QTest::newRow("one symbol twice") << twice << d << kRefused;
    QTest::newRow("every entry the same") << allSame << d << kRefused;
    // All-same discs would be refused too, but the card is judged first and refused, so only one
    // line appears.
    QTest::newRow("refused card, discs not tested") << twice << Ints{0, 0, 0, 0, 0} << kRefused;
    QTest::newRow("places 1 and 2 the same disc") << m << Ints{3, 3, 0, 1, 2} << kDiscsRefused;
    QTest::newRow("places 4 and 5 the same disc") << m << Ints{0, 1, 2, 4, 4} << kDiscsRefused;
    QTest::newRow("every place the same disc")
        << identityCard() << Ints{2, 2, 2, 2, 2} << kDiscsRefused;
}

void PanelKeysTest::checkVerdicts() {
    QFETCH(Ints, card);
    QFETCH(Ints, discs);
    QFETCH(QString, output);
    TForm1& form = *form_;
    // The verdicts follow from the expected text. For example, kDiscsRefused gives cardOk true and
    // discsOk false, while kRefused gives both false, since the discs are not judged.
    const bool cardOk = output != kRefused;
    const bool discsOk = output == kAccepted;

    type(form, QStringLiteral("AB_"));
    // The text is typed and the positions moved away from "A" first, so a reset to "A" by an
    // accepted check is visible and an untouched text is checked.
    const Ints positions{4, 17, 30, 0, 22};
    setPositions(form, positions);
    const std::string input = form.InputText;
    const std::string outputText = form.OutputText;
    const Ints inverse = inverseCard(form);

    setKeyByProgram(form, card, discs);
    QTest::mouseClick(form.Button[38], Qt::LeftButton);

    QCOMPARE(form.Ausgabe->text(), output);
    QCOMPARE(form.Eingabe->text(), QString());
    QCOMPARE(form.KeyCardValid, static_cast<std::uint8_t>(cardOk ? 1 : 0));
    QCOMPARE(form.DiscsValid, static_cast<std::uint8_t>(discsOk ? 1 : 0));
    QVERIFY(allEnabled(sixKeyControls(form), discsOk));
    QVERIFY(form.Button[38]->isEnabled());
    QCOMPARE(permCard(form), card);
    QCOMPARE(form.InputText, input);
    QCOMPARE(form.OutputText, outputText);
    // An accepted card resets every position to "A" and stores the lists in the record with a new
    // inverse. A refused card leaves the positions, the record and the inverse as they were.
    if (cardOk) {
        QCOMPARE(positionsShown(form), kAllA);
        QCOMPARE(recordCard(form), card);
        QCOMPARE(recordDiscs(form), discs);
        QCOMPARE(inverseCard(form), inverseOf(card));
    } else {
        QCOMPARE(positionsShown(form), positions);
        QCOMPARE(recordCard(form), maintenanceCard());
        QCOMPARE(recordDiscs(form), maintenanceDiscs());
        QCOMPARE(inverseCard(form), inverse);
    }
    // Only a key whose discs are accepted leaves the keyboard working; this includes refused
    // cards, where discsOk is false.
    if (!discsOk) {
        verifyKeyboardInert(form);
    }
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::refusedChoice_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("item");
    const Ints m = maintenanceCard();
    QTest::newRow("empty item in ComboBox1") << 1 << 0;
    QTest::newRow("empty item in ComboBox31") << 31 << 0;
    // m[1] is ComboBox2's symbol, so ComboBox1 now holds a symbol that appears twice.
    QTest::newRow("ComboBox1 takes the symbol of ComboBox2") << 1 << m[1];
    QTest::newRow("Y symbol's list takes the symbol of ComboBox31") << kY << m[30];
}

void PanelKeysTest::refusedChoice() {
    QFETCH(int, list);
    QFETCH(int, item);
    TForm1& form = *form_;
    type(form, QStringLiteral("DREI_"));
    const Ints positions = positionsShown(form);
    // Typing moved the positions, so positions that stay put after the refusal can be told apart
    // from a reset to "A".
    QVERIFY(positions != kAllA);
    const Ints inverse = inverseCard(form);
    const std::string input = form.InputText;

    // The popup choice alone runs the check; Button[38] is never clicked in this test.
    choose(form.ComboBox[list], item);

    QCOMPARE(form.Ausgabe->text(), kRefused);
    QCOMPARE(form.Eingabe->text(), QString());
    QCOMPARE(form.KeyCardValid, std::uint8_t{0});
    QCOMPARE(form.DiscsValid, std::uint8_t{0});
    QVERIFY(allEnabled(sixKeyControls(form), false));
    QCOMPARE(positionsShown(form), positions);
    QCOMPARE(recordCard(form), maintenanceCard());
    QCOMPARE(inverseCard(form), inverse);
    // The refused choice still reaches KeyCardPerm at that list's slot.
    QCOMPARE(int{form.machine.KeyCardPerm[list]}, item);
    QCOMPARE(form.InputText, input);
    verifyKeyboardInert(form);
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::duplicateDiscChoice_data() {
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("takesDiscOf");
    QTest::newRow("place 1 takes the disc of place 2") << 1 << 2;
    QTest::newRow("place 3 takes the disc of place 1") << 3 << 1;
    QTest::newRow("place 5 takes the disc of place 4") << 5 << 4;
}

void PanelKeysTest::duplicateDiscChoice() {
    QFETCH(int, place);
    QFETCH(int, takesDiscOf);
    TForm1& form = *form_;
    type(form, QStringLiteral("ZEHN"));
    setPositions(form, Ints{1, 2, 3, 4, 5});
    Ints discs = maintenanceDiscs();
    // The expected disc order has place `place` holding the disc of place `takesDiscOf`, so two
    // places share a disc.
    discs[place - 1] = discs[takesDiscOf - 1];

    choose(form.ComboBoxS[place], discs[place - 1]);

    QCOMPARE(form.Ausgabe->text(), kDiscsRefused);
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{0});
    QVERIFY(allEnabled(sixKeyControls(form), false));
    // The card is still accepted here, so the positions go back to "A" and the duplicate disc
    // order is stored, although the discs are refused.
    QCOMPARE(positionsShown(form), kAllA);
    QCOMPARE(recordDiscs(form), discs);
    QCOMPARE(recordCard(form), maintenanceCard());
    verifyKeyboardInert(form);
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::exchangeTwoEntries_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("ComboBox1 and ComboBox2") << 1 << 2;
    QTest::newRow("ComboBox1 and ComboBox31") << 1 << 31;
    QTest::newRow("ComboBox16 and ComboBox17") << 16 << 17;
    QTest::newRow("Y symbol's list and ComboBox9") << kY << 9;
}

// The first choice puts the second list's symbol into the first list, so one symbol appears twice
// and the card is refused. The second choice completes the exchange. For rows 1 and 2, ComboBox1
// and ComboBox2 first both hold m[1], then hold m[1] and m[0].
void PanelKeysTest::exchangeTwoEntries() {
    QFETCH(int, first);
    QFETCH(int, second);
    TForm1& form = *form_;
    const Ints away{12, 0, 30, 7, 19};
    setPositions(form, away);
    Ints card = maintenanceCard();
    std::swap(card[first - 1], card[second - 1]);

    choose(form.ComboBox[first], card[first - 1]);
    QCOMPARE(form.Ausgabe->text(), kRefused);
    QCOMPARE(positionsShown(form), away);
    QCOMPARE(form.KeyCardValid, std::uint8_t{0});

    choose(form.ComboBox[second], card[second - 1]);
    QCOMPARE(form.Ausgabe->text(), kAccepted);
    QCOMPARE(positionsShown(form), kAllA);
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    QVERIFY(allEnabled(sixKeyControls(form), true));
    QCOMPARE(recordCard(form), card);
    QCOMPARE(inverseCard(form), inverseOf(card));

    // The keyboard runs on the new card.
    Reference ref(form);
    const char expected = ref.answer(symbolOfChar('Q'));
    press(form, u'Q');
    QCOMPARE(form.OutputText, std::string(1, expected));
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::listsCheckWhileButton38Disabled() {
    // As a failed key load leaves it.
    TForm1& form = *form_;
    // The lists still run the check on their own when Button[38] is disabled. The check's verdict
    // never enables Button[38] again.
    form.Button[38]->setEnabled(false);
    const Ints m = maintenanceCard();
    choose(form.ComboBox[4], m[4]);
    QCOMPARE(form.Ausgabe->text(), kRefused);
    // ComboBox4 took ComboBox5's symbol m[4]; ComboBox5 now takes m[3], which completes the
    // exchange, so the card is accepted again.
    choose(form.ComboBox[5], m[3]);
    QCOMPARE(form.Ausgabe->text(), kAccepted);
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    QVERIFY(allEnabled(sixKeyControls(form), true));
    QVERIFY(!form.Button[38]->isEnabled());
}

void PanelKeysTest::checkAgainKeepsTexts() {
    TForm1& form = *form_;
    type(form, QStringLiteral("AB"));
    const std::string output = form.OutputText;
    QCOMPARE(output.size(), std::size_t{2});
    QVERIFY(positionsShown(form) != kAllA);

    // A check of an unchanged key still resets the positions and rewrites the check lines. The
    // entered and enciphered texts are kept in InputText and OutputText.
    QTest::mouseClick(form.Button[38], Qt::LeftButton);
    QCOMPARE(form.Ausgabe->text(), kAccepted);
    QCOMPARE(form.Eingabe->text(), QString());
    QCOMPARE(positionsShown(form), kAllA);
    QCOMPARE(form.InputText, std::string("AB"));
    QCOMPARE(form.OutputText, output);

    Reference ref(form);
    const char c = ref.answer(symbolOfChar('C'));
    press(form, u'C');
    QCOMPARE(form.Eingabe->text(), QStringLiteral("ABC"));
    // After the check, the next press rebuilds Ausgabe from the kept output plus the new
    // character, dropping the check lines. Eingabe shows the whole input "ABC".
    QCOMPARE(form.Ausgabe->text(), qs(output) + QLatin1Char(c));
    QCOMPARE(form.OutputText, output + c);
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::listWithoutSelection_data() {
    QTest::addColumn<int>("list");
    QTest::newRow("ComboBox1") << 1;
    QTest::newRow("ComboBox16") << 16;
    QTest::newRow("ComboBox31") << 31;
}

void PanelKeysTest::listWithoutSelection() {
    QFETCH(int, list);
    TForm1& form = *form_;
    type(form, QStringLiteral("VIER"));
    const QString ausgabe = form.Ausgabe->text();
    const Ints positions = positionsShown(form);
    const Ints inverse = inverseCard(form);

    // Every list before the empty one holds a new symbol (the identity), so
    // the card read so far shows how far the check got.
    const Ints before = permCard(form);
    // Lists before `list` get the identity entries, and `list` gets index -1, which means no
    // selection.
    for (int k = 1; k < list; ++k) {
        form.ComboBox[k]->setCurrentIndex(k);
    }
    form.ComboBox[list]->setCurrentIndex(-1);
    QTest::mouseClick(form.Button[38], Qt::LeftButton);

    // The empty list raises exactly one error box. Ausgabe keeps its old text, both verdicts drop
    // to 0 and ErrorCount stays 0.
    QCOMPARE(seams_.errors.size(), 1);
    QCOMPARE(seams_.errors[0].caption, QStringLiteral("Morvek"));
    QCOMPARE(seams_.errors[0].text, QStringLiteral("Range check error."));
    QCOMPARE(form.Ausgabe->text(), ausgabe);
    QCOMPARE(form.Eingabe->text(), QString());
    QVERIFY(allEnabled(sixKeyControls(form), false));
    QCOMPARE(form.KeyCardValid, std::uint8_t{0});
    QCOMPARE(form.DiscsValid, std::uint8_t{0});
    QCOMPARE(form.ErrorCount, 0);
    QCOMPARE(positionsShown(form), positions);
    QCOMPARE(inverseCard(form), inverse);
    QCOMPARE(recordCard(form), maintenanceCard());
    const Ints perm = permCard(form);
    // The check reads up to the empty list and stops. For list 16, slots 1 to 15 hold 1 to 15, and
    // slot 16 on keep the values read before this test changed the lists.
    for (int k = 1; k <= kSymbolCount; ++k) {
        QCOMPARE(perm[k - 1], k < list ? k : before[k - 1]);
    }
    verifyKeyboardInert(form);
    // Pressing the inert keys adds no second box.
    QCOMPARE(seams_.errors.size(), 1);
}

void PanelKeysTest::maintenanceKeyFromAnyState_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("after typing") << "typing";
    QTest::newRow("after a refused card") << "refused";
    QTest::newRow("after duplicate discs") << "discs";
    QTest::newRow("after a random key") << "random";
    QTest::newRow("after a list without selection") << "noselection";
    QTest::newRow("after the card that keeps every symbol") << "identity";
}

void PanelKeysTest::maintenanceKeyFromAnyState() {
    QFETCH(QString, state);
    TForm1& form = *form_;
    type(form, QStringLiteral("FUENF"));
    const std::string input = form.InputText;
    const std::string output = form.OutputText;
    // Each state leaves a different key behind: "refused" chooses the empty item in ComboBox3;
    // "discs" gives place 2 the disc of place 1; "random" uses Button[42], of which only a card
    // verdict of 0 is checked; "noselection" raises one range-error box, cleared so the final
    // check covers only Button[36]; "identity" is an accepted key other than the maintenance one.
    if (state == u"refused") {
        choose(form.ComboBox[3], 0);
    } else if (state == u"discs") {
        choose(form.ComboBoxS[2], maintenanceDiscs()[0]);
    } else if (state == u"random") {
        QTest::mouseClick(form.Button[42], Qt::LeftButton);
        QCOMPARE(form.KeyCardValid, std::uint8_t{0});
    } else if (state == u"noselection") {
        form.ComboBoxS[4]->setCurrentIndex(-1);
        form.ComboBox[8]->setCurrentIndex(-1);
        QTest::mouseClick(form.Button[38], Qt::LeftButton);
        QCOMPARE(seams_.errors.size(), 1);
        seams_.errors.clear();
    } else if (state == u"identity") {
        setKeyByProgram(form, identityCard(), Ints{4, 3, 2, 1, 0});
        QTest::mouseClick(form.Button[38], Qt::LeftButton);
    }
    // The positions are moved away in every state, so the reset to "A" below is always visible.
    setPositions(form, Ints{3, 1, 4, 1, 5});

    // Button[36] restores the maintenance key in the lists, the record and the inverse, sets both
    // verdicts, enables the keys and rewrites the accepted lines. The typed texts are kept.
    QTest::mouseClick(form.Button[36], Qt::LeftButton);

    QCOMPARE(cardShown(form), maintenanceCard());
    QCOMPARE(discsShown(form), maintenanceDiscs());
    QCOMPARE(recordCard(form), maintenanceCard());
    QCOMPARE(recordDiscs(form), maintenanceDiscs());
    QCOMPARE(inverseCard(form), inverseOf(maintenanceCard()));
    QCOMPARE(positionsShown(form), kAllA);
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    QVERIFY(form.Button[38]->isEnabled());
    QVERIFY(allEnabled(sixKeyControls(form), true));
    QCOMPARE(form.Ausgabe->text(), kAccepted);
    QCOMPARE(form.Eingabe->text(), QString());
    QCOMPARE(form.InputText, input);
    QCOMPARE(form.OutputText, output);
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::eachKeyEntersItsCharacter_data() {
    QTest::addColumn<QChar>("character");
    QTest::addColumn<bool>("encipher");
    // Every symbol is tried in decipher mode. The Y row is left out in encipher mode, where
    // Button[34], the key that enters Y, is disabled (see spaceKey and modeButtons).
    for (const QChar c : kOrder) {
        if (c != u'Y') {
            QTest::addRow("%c encipher", c.toLatin1()) << c << true;
        }
        QTest::addRow("%c decipher", c.toLatin1()) << c << false;
    }
}

void PanelKeysTest::eachKeyEntersItsCharacter() {
    QFETCH(QChar, character);
    QFETCH(bool, encipher);
    TForm1& form = *form_;
    // The positions are set away from "A", so the expected character does not depend only on the
    // start-up state.
    setPositions(form, Ints{26, 3, 14, 29, 8});
    if (!encipher) {
        QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
        QVERIFY(!form.RadioButton2->isChecked());
    }
    Reference ref(form);
    const int symbol = symbolOfChar(character.toLatin1());
    const char expected = ref.answer(symbol);

    press(form, character);

    // One press sets KeyChar, InputText and Eingabe to the character and the machine's input
    // symbol to its number.
    const std::string entered(1, character.toLatin1());
    QCOMPARE(form.KeyChar, entered);
    QCOMPARE(form.InputText, entered);
    QCOMPARE(form.machine.InputSymbol, symbol);
    QCOMPARE(form.Eingabe->text(), QString(character));
    QCOMPARE(form.OutputText, std::string(1, expected));
    QCOMPARE(form.Ausgabe->text(), QString(QLatin1Char(expected)));
    QCOMPARE(positionsShown(form), ref.positions());
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::spaceKey() {
    TForm1& form = *form_;
    Reference ref(form);
    const char expected = ref.answer(kY);
    // In encipher mode the space key enters "_", fed to the machine as the Y symbol kY.
    QTest::mouseClick(form.Button[32], Qt::LeftButton);
    QCOMPARE(form.InputText, std::string("_"));
    QCOMPARE(form.KeyChar, std::string("_"));
    QCOMPARE(form.machine.InputSymbol, kY);
    QCOMPARE(form.Eingabe->text(), QStringLiteral("_"));
    QCOMPARE(form.OutputText, std::string(1, expected));
    QCOMPARE(positionsShown(form), ref.positions());

    // In decipher mode the space key cannot be pressed, the Y key can.
    QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
    // Button[32] is disabled in decipher mode, so the click enters nothing; Button[34] then enters
    // Y with the same symbol kY.
    QTest::mouseClick(form.Button[32], Qt::LeftButton);
    QCOMPARE(form.InputText, std::string("_"));
    QTest::mouseClick(form.Button[34], Qt::LeftButton);
    QCOMPARE(form.InputText, std::string("_Y"));
    QCOMPARE(form.machine.InputSymbol, kY);
}

void PanelKeysTest::ySymbolShownByMode_data() {
    QTest::addColumn<bool>("encipher");
    QTest::addColumn<QString>("shown");
    QTest::newRow("encipher") << true << "Y";
    QTest::newRow("decipher") << false << "_";
}

void PanelKeysTest::ySymbolShownByMode() {
    QFETCH(bool, encipher);
    QFETCH(QString, shown);
    TForm1& form = *form_;
    if (!encipher) {
        QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
    }
    // Find the symbol that the machine answers with the Y symbol here.
    int input = 0;
    for (int s = 1; s <= kSymbolCount && input == 0; ++s) {
        Reference ref(form);
        ref.answer(s);
        if (ref.machine.CipherValue == kY) {
            input = s;
        }
    }
    QVERIFY(input != 0);
    // If the Y symbol answers itself, the key that enters it depends on the mode: space in
    // encipher mode, Y in decipher mode. Any other symbol s is the character kOrder[s-1].
    const QChar key = input == kY ? (encipher ? u'_' : u'Y') : kOrder.at(input - 1);
    press(form, key);
    QCOMPARE(form.machine.CipherValue, kY);
    QCOMPARE(qs(form.OutputText), shown);
    QCOMPARE(form.Ausgabe->text(), shown);
}

void PanelKeysTest::modeButtons_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("encipher");
    // Clicking the radio button that is already checked leaves it checked, so the last two rows
    // keep the mode they started with.
    QTest::newRow("decipher chosen") << QStringList{"RadioButton1"} << false;
    QTest::newRow("encipher chosen again") << QStringList{"RadioButton1", "RadioButton2"} << true;
    QTest::newRow("checked encipher clicked") << QStringList{"RadioButton2"} << true;
    QTest::newRow("checked decipher clicked")
        << QStringList{"RadioButton1", "RadioButton1"} << false;
}

void PanelKeysTest::modeButtons() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, encipher);
    TForm1& form = *form_;
    type(form, QStringLiteral("MODE"));
    const std::string input = form.InputText;
    const std::string output = form.OutputText;
    const QString eingabe = form.Eingabe->text();
    const QString ausgabe = form.Ausgabe->text();
    const Ints positions = positionsShown(form);

    for (const QString& name : clicks) {
        auto* button = form.findChild<QRadioButton*>(name);
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QCOMPARE(form.RadioButton2->isChecked(), encipher);
    QCOMPARE(form.RadioButton1->isChecked(), !encipher);
    // The mode enables exactly one of the space key Button[32] and the Y key Button[34]. It
    // changes neither the texts, the positions nor the key verdicts.
    QCOMPARE(form.Button[32]->isEnabled(), encipher);
    QCOMPARE(form.Button[34]->isEnabled(), !encipher);
    QCOMPARE(form.InputText, input);
    QCOMPARE(form.OutputText, output);
    QCOMPARE(form.Eingabe->text(), eingabe);
    QCOMPARE(form.Ausgabe->text(), ausgabe);
    QCOMPARE(positionsShown(form), positions);
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    QVERIFY(allEnabled(sixKeyControls(form), true));
    // Every other symbol key stays enabled in both modes.
    for (const QChar c : kOrder) {
        if (c != u'Y') {
            QVERIFY(keyFor(form, c)->isEnabled());
        }
    }
}

void PanelKeysTest::modeSwitchMidText() {
    TForm1& form = *form_;
    type(form, QStringLiteral("AB"));
    const std::string before = form.OutputText;
    QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
    // The reference is built after the switch, so it deciphers from the positions the first two
    // presses left. The third character is appended to the enciphered output already there.
    Reference ref(form);
    const char c = ref.answer(symbolOfChar('C'));
    press(form, u'C');
    QCOMPARE(form.InputText, std::string("ABC"));
    QCOMPARE(form.OutputText, before + c);
    QCOMPARE(form.Ausgabe->text(), qs(before + c));
}

void PanelKeysTest::clearingPanel_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("after typing") << "typing";
    QTest::newRow("keyboard inert") << "inert";
    QTest::newRow("operator's text in the load window") << "load";
    QTest::newRow("decipher mode") << "decipher";
}

void PanelKeysTest::clearingPanel() {
    QFETCH(QString, state);
    TForm1& form = *form_;
    type(form, QStringLiteral("LOESCHEN"));
    // "inert" chooses the empty item in ComboBox2, so the card is refused; "load" types into Lade;
    // "decipher" switches the mode.
    if (state == u"inert") {
        choose(form.ComboBox[2], 0);
    } else if (state == u"load") {
        form.Lade->setFocus();
        QTest::keyClicks(form.Lade, QStringLiteral("some text"));
        QVERIFY(form.Lade->text().contains(QStringLiteral("some text")));
    } else if (state == u"decipher") {
        QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
    }
    const Ints positions = positionsShown(form);
    const Ints card = cardShown(form);
    const Ints record = recordCard(form);
    const std::uint8_t cardGate = form.KeyCardValid;
    const std::uint8_t discGate = form.DiscsValid;
    const bool encipher = form.RadioButton2->isChecked();
    const std::string keyChar = form.KeyChar;
    const int symbol = form.machine.InputSymbol;

    // Panel1 empties the two texts, both boxes and Lade. It keeps the positions, the key, both
    // verdicts, the mode, KeyChar and the last input symbol.
    QTest::mouseClick(form.Panel1, Qt::LeftButton);

    QVERIFY(form.InputText.empty());
    QVERIFY(form.OutputText.empty());
    QCOMPARE(form.Eingabe->text(), QString());
    QCOMPARE(form.Ausgabe->text(), QString());
    QCOMPARE(form.Lade->text(), QString());
    QCOMPARE(positionsShown(form), positions);
    QCOMPARE(cardShown(form), card);
    QCOMPARE(recordCard(form), record);
    QCOMPARE(form.KeyCardValid, cardGate);
    QCOMPARE(form.DiscsValid, discGate);
    QCOMPARE(form.RadioButton2->isChecked(), encipher);
    QCOMPARE(form.KeyChar, keyChar);
    QCOMPARE(form.machine.InputSymbol, symbol);

    // A press is only tried when both verdicts hold; in the inert state it would enter nothing.
    if (cardGate == 1 && discGate == 1) {
        // The next press goes on from the current positions.
        Reference ref(form);
        const char c = ref.answer(symbolOfChar('E'));
        press(form, u'E');
        QCOMPARE(form.Eingabe->text(), QStringLiteral("E"));
        QCOMPARE(form.Ausgabe->text(), QString(QLatin1Char(c)));
    }
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeysTest::firstPressReplacesCheckLines() {
    TForm1& form = *form_;
    QCOMPARE(form.Ausgabe->text(), kAccepted);
    // The first press after start-up replaces the accepted lines in Ausgabe with its single output
    // character.
    press(form, u'7');
    QCOMPARE(form.Eingabe->text(), QStringLiteral("7"));
    QCOMPARE(form.Ausgabe->text().size(), 1);
    QCOMPARE(form.Ausgabe->text(), qs(form.OutputText));
}

void PanelKeysTest::pressesAccumulate_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << "K";
    QTest::newRow("2") << "K_";
    QTest::newRow("31") << "23456789ABCDEFGHIKLMNOPQRSTUV_Z";
    QString long_;
    // The 250-press text steps through kOrder by 11 each time, modulo kSymbolCount; for example,
    // i=0 takes kOrder[0] and i=1 takes kOrder[11]. Y becomes "_" because the window is in
    // encipher mode, where only space enters the Y symbol.
    for (int i = 0; i < 250; ++i) {
        const QChar c = kOrder.at((i * 11) % kSymbolCount);
        long_ += c == u'Y' ? u'_' : c;
    }
    QTest::newRow("250") << long_;
}

void PanelKeysTest::pressesAccumulate() {
    QFETCH(QString, text);
    TForm1& form = *form_;
    Reference ref(form);
    std::string expected;
    for (const QChar c : text) {
        // The whole expected output is computed before typing, from the start-up positions, one
        // answer per character in order.
        expected += ref.answer(c == u'_' ? kY : symbolOfChar(c.toLatin1()));
    }

    type(form, text);

    QCOMPARE(qs(form.InputText), text);
    QCOMPARE(form.OutputText, expected);
    QCOMPARE(form.Eingabe->text(), text);
    QCOMPARE(form.Ausgabe->text(), qs(expected));
    // Long output stays on one line in Ausgabe, and both boxes keep their cursor at the end.
    QVERIFY(!form.Ausgabe->toPlainText().contains(u'\n'));
    QVERIFY(form.Eingabe->textCursor().atEnd());
    QVERIFY(form.Ausgabe->textCursor().atEnd());
    QCOMPARE(positionsShown(form), ref.positions());
}

void PanelKeysTest::mnemonicWithoutAlt_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("decipher");
    QTest::addColumn<char>("typed");
    QTest::addColumn<QString>("entered");

    // With a button or radio button focused, a plain letter or digit enters its symbol in upper
    // case. The characters j, w, x, 0 and 1 have no key and enter nothing; y enters Y only in
    // decipher mode, where the Y key is enabled.
    QTest::newRow("a on Button36") << "Button36" << false << 'a' << "A";
    QTest::newRow("A on Button36") << "Button36" << false << 'A' << "A";
    QTest::newRow("k on RadioButton2") << "RadioButton2" << false << 'k' << "K";
    QTest::newRow("7 on a symbol key") << "Button3" << false << '7' << "7";
    QTest::newRow("z on Btstart") << "Btstart" << false << 'z' << "Z";
    QTest::newRow("j") << "Button36" << false << 'j' << "";
    QTest::newRow("w") << "Button36" << false << 'w' << "";
    QTest::newRow("x") << "Button36" << false << 'x' << "";
    QTest::newRow("0") << "Button36" << false << '0' << "";
    QTest::newRow("1") << "Button36" << false << '1' << "";
    QTest::newRow("y in encipher mode") << "Button36" << false << 'y' << "";
    QTest::newRow("y in decipher mode") << "RadioButton1" << true << 'y' << "Y";
}

void PanelKeysTest::mnemonicWithoutAlt() {
    QFETCH(QString, focus);
    QFETCH(bool, decipher);
    QFETCH(char, typed);
    QFETCH(QString, entered);
    TForm1& form = *form_;
    if (decipher) {
        QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
    }
    auto* target = form.findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // The key goes to whatever widget has the focus, as an operator's typing would.
    QTest::keyClick(QApplication::focusWidget(), typed);

    // The filter clicks at once; nothing else is waited for.
    QCOMPARE(qs(form.InputText), entered);
    QCOMPARE(form.OutputText.size(), static_cast<std::size_t>(entered.size()));
    QCOMPARE(form.Eingabe->text(), entered);
}

void PanelKeysTest::mnemonicWithAlt_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("entered");
    // With Alt, a key's mnemonic works even from a position list, a key-card list or Lade. J has
    // no key, and the Y key is disabled in encipher mode, so neither enters anything.
    QTest::newRow("A from a position list") << "ComboBoxSS1" << int(Qt::Key_A) << "A";
    QTest::newRow("B from a key-card list") << "ComboBox12" << int(Qt::Key_B) << "B";
    QTest::newRow("9 from the load window") << "Lade" << int(Qt::Key_9) << "9";
    QTest::newRow("Z from a button") << "Button36" << int(Qt::Key_Z) << "Z";
    QTest::newRow("J from a button") << "Button36" << int(Qt::Key_J) << "";
    QTest::newRow("Y in encipher mode") << "Button36" << int(Qt::Key_Y) << "";
}

void PanelKeysTest::mnemonicWithAlt() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, entered);
    TForm1& form = *form_;
    auto* target = form.findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    const QString lade = form.Lade->text();
    const int listIndex = form.ComboBox[12]->currentIndex();

    QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::AltModifier);

    if (entered.isEmpty()) {
        // Qt's click would come after its animation.
        QTest::qWait(300);
        QVERIFY(form.InputText.empty());
    } else {
        QTRY_COMPARE(qs(form.InputText), entered);
        QCOMPARE(form.OutputText.size(), std::size_t{1});
    }
    // The Alt press must not also reach the focused Lade or a key-card list.
    QCOMPARE(form.Lade->text(), lade);
    QCOMPARE(form.ComboBox[12]->currentIndex(), listIndex);
}

void PanelKeysTest::focusedListOrTextTakesCharacter_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<char>("typed");
    QTest::addColumn<QString>("output");
    // The card list takes "A", which another list holds: the check refuses.
    QTest::newRow("key-card list") << "ComboBox1" << 'a' << kRefused;
    // A focused position list or Lade takes the character itself, so the check lines stay
    // accepted.
    QTest::newRow("position list") << "ComboBoxSS3" << 'k' << kAccepted;
    QTest::newRow("load window") << "Lade" << 'b' << kAccepted;
}

void PanelKeysTest::focusedListOrTextTakesCharacter() {
    QFETCH(QString, focus);
    QFETCH(char, typed);
    QFETCH(QString, output);
    TForm1& form = *form_;
    auto* target = form.findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, typed);
    // The fixed wait lets any delayed button click happen before the texts are checked to be
    // empty.
    QTest::qWait(200);

    QVERIFY(form.InputText.empty());
    QVERIFY(form.OutputText.empty());
    QCOMPARE(form.Ausgabe->text(), output);
    // A list shows the upper-case item the character selected, while Lade keeps the character as
    // typed.
    const QString upper = QString(QLatin1Char(typed)).toUpper();
    if (auto* list = qobject_cast<QComboBox*>(target)) {
        QCOMPARE(list->currentText(), upper);
    } else {
        QVERIFY(form.Lade->text().contains(QString(QLatin1Char(typed))));
    }
}

void PanelKeysTest::roundTrip_data() {
    QTest::addColumn<QString>("deliverable");
    QTest::addColumn<Ints>("start");
    QTest::addColumn<QString>("plain");

    QString long_;
    for (int i = 0; i < 400; ++i) {
        // The 400-symbol text steps by 7 and adds 1 every 31 presses; for example, i=31 takes
        // kOrder[(217+1) % kSymbolCount]. Each ninth press, where i % 9 is 8, and every Y become
        // "_", so the plain text holds many Y symbols entered by the space key.
        const QChar c = kOrder.at((i * 7 + i / 31) % kSymbolCount);
        long_ += (c == u'Y' || i % 9 == 8) ? u'_' : c;
    }
    const QString words = QStringLiteral("ANGRIFF_IM_MORGENGRAUEN_UM_5_UHR");
    for (const char* d : {"emulator-de-chained", "emulator-de-interleaved"}) {
        QTest::addRow("%s, words from A", d) << d << Ints{8, 8, 8, 8, 8} << words;
        QTest::addRow("%s, words from mixed positions", d) << d << Ints{30, 0, 17, 5, 22} << words;
        QTest::addRow("%s, 400 symbols", d) << d << Ints{3, 28, 11, 19, 7} << long_;
    }
}

void PanelKeysTest::roundTrip() {
    QFETCH(QString, deliverable);
    QFETCH(Ints, start);
    QFETCH(QString, plain);
    // A new window for the row's edition replaces the one init opened.
    TForm1& form = open(deliverable.toLatin1().constData());

    setPositions(form, start);
    // The edition's own stepping scheme, not merely one that undoes itself.
    QCOMPARE(steppingOf(form.edition().stepping).step == interleavedStepping,
             deliverable.contains(u"interleaved"));
    // The reference is built after the start positions are set, so the expected cipher begins from
    // them.
    Reference ref(form);
    std::string expected;
    for (const QChar c : plain) {
        expected += ref.answer(c == u'_' ? kY : symbolOfChar(c.toLatin1()));
    }
    type(form, plain);
    const QString cipher = qs(form.OutputText);
    QCOMPARE(cipher, qs(expected));
    const Ints end = positionsShown(form);
    QCOMPARE(cipher.size(), plain.size());
    // An enciphered Y symbol is shown as "Y" (see ySymbolShownByMode), so the cipher never
    // contains "_" and can be typed back on the Y key.
    QVERIFY(!cipher.contains(u'_'));
    QVERIFY(cipher != plain);

    // Clear, return to the same start positions, then decipher. Deciphering shows the Y symbol as
    // "_", so the output must equal the plain text and the positions must end where enciphering
    // ended.
    QTest::mouseClick(form.Panel1, Qt::LeftButton);
    setPositions(form, start);
    QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
    type(form, cipher);

    QCOMPARE(qs(form.InputText), cipher);
    QCOMPARE(qs(form.OutputText), plain);
    QCOMPARE(form.Ausgabe->text(), plain);
    QCOMPARE(positionsShown(form), end);
    QVERIFY(seams_.errors.isEmpty());
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot between init and
// cleanup. The moc include supplies the Q_OBJECT code for a class defined in this .cpp file.
QTEST_MAIN(PanelKeysTest)
#include "panel_keys_test.moc"
