/*
 * Tests the random-key button, Button[42], in every edition listed in kEditions. A click fills the
 * symbol lists with a permutation and the disc lists with distinct discs. It also clears both
 * validity flags and closes the keyboard, while the machine's key record, card permutation,
 * inverse and positions stay as they were. Only the check on Button[38] accepts the drawn lists
 * and copies them into the machine. Further tests show that a second draw differs, and they check
 * the cipher buttons after a refused list change, a key-file load or the maintenance key.
 * WindowSeams answers dialogs and records error boxes; each test must use up every queued answer.
 */
#include "panel/keyboard.h"
#include "panel/tform1.h"
#include "platform/file_dialog.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace morvek;
using namespace morvek::fixture;
using morvek::platform::FileDialog;

// The random key, in every edition.
class PanelRandomKeyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { seams_.install(); }
    void init() { seams_.reset(); }
    // Only checks that every queued answer was used; tests that must raise no error box check
    // seams_.errors themselves.
    void cleanup() { seams_.verifyAllAnswered(); }
    void cleanupTestCase() { seams_.uninstall(); }

    void randomKeyClosesGatesOnly_data();
    void randomKeyClosesGatesOnly();
    void randomKeyIsAcceptedByCheck_data();
    void randomKeyIsAcceptedByCheck();
    void randomKeyTwice_data();
    void randomKeyTwice();
    void randomKeyThen_data();
    void randomKeyThen();

private:
    WindowSeams seams_;
};

void PanelRandomKeyTest::randomKeyClosesGatesOnly_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("flipped");
    for (const Edition& e : kEditions) {
        QTest::addRow("%s after start-up", qPrintable(nameOf(e))) << nameOf(e) << false;
        QTest::addRow("%s buttons flipped", qPrintable(nameOf(e))) << nameOf(e) << true;
    }
}

void PanelRandomKeyTest::randomKeyClosesGatesOnly() {
    QFETCH(QString, edition);
    QFETCH(bool, flipped);
    auto form = makeForm(edition);
    TForm1& f = *form;
    // Keying "AB" first leaves non-empty input and output, so the comparisons below can show that
    // the draw clears neither.
    keyText(f, "AB");
    // Positions away from A make it visible that the draw leaves them where they were.
    const Places start{5, 9, 13, 2, 30};
    setPositions(f, start);
    // With Button[38] disabled beforehand, the test shows that the draw itself enables the check.
    if (flipped) {
        f.Button[38]->setEnabled(false);
        f.Button[35]->setEnabled(false);
        f.Button[41]->setEnabled(false);
    }
    const bool button35 = f.Button[35]->isEnabled();
    const bool button40 = f.Button[40]->isEnabled();
    // Captures every other button's enabled state; the draw may change only these four.
    const auto others = enabledStates(f, {f.Button[35], f.Button[37], f.Button[38], f.Button[40]});
    const QByteArray listsBefore = listKeyBytes(f);
    const QByteArray recordBefore = recordBytes(f.machine.KeyRecord);
    const auto perm = f.machine.KeyCardPerm;
    const auto inverse = f.machine.KeyCardInverse;
    const QString output = f.Ausgabe->text();
    const QString input = f.Eingabe->text();
    const QString load = f.Lade->text();
    const std::string inputText = f.InputText;
    const std::string outputText = f.OutputText;

    f.Button[42]->click();

    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(!f.Button[37]->isEnabled());
    QVERIFY(f.Button[38]->isEnabled());
    // Interleaved editions disable Button[35] and Button[40] on a draw. Chained editions keep
    // their earlier state, which includes disabled in the flipped rows.
    QCOMPARE(f.Button[35]->isEnabled(), isInterleaved(edition) ? false : button35);
    QCOMPARE(f.Button[40]->isEnabled(), isInterleaved(edition) ? false : button40);
    QVERIFY(enabledStates(f, {f.Button[35], f.Button[37], f.Button[38], f.Button[40]}) == others);

    std::set<int> card;
    // The symbol lists run from 1 to kSymbolCount. A set of kSymbolCount entries drawn from that
    // range proves the card is a permutation.
    for (int k = 1; k <= kSymbolCount; ++k) {
        const int symbol = f.ComboBox[k]->currentIndex();
        QVERIFY2(symbol >= 1 && symbol <= kSymbolCount, qPrintable(QString::number(symbol)));
        card.insert(symbol);
    }
    QCOMPARE(card.size(), std::size_t(kSymbolCount));
    std::set<int> discs;
    // Disc lists use indices 0 to kDiscCount - 1, and the set size shows kDiscCount different
    // discs were drawn.
    for (int p = 1; p <= kPlaceCount; ++p) {
        const int disc = f.ComboBoxS[p]->currentIndex();
        QVERIFY(disc >= 0 && disc < kDiscCount);
        discs.insert(disc);
    }
    QCOMPARE(discs.size(), std::size_t(kDiscCount));
    QVERIFY(listKeyBytes(f) != listsBefore);

    // The draw only changes the lists; the machine keeps its earlier key until a check accepts the
    // new one.
    QCOMPARE(recordBytes(f.machine.KeyRecord), recordBefore);
    QVERIFY(f.machine.KeyCardPerm == perm);
    QVERIFY(f.machine.KeyCardInverse == inverse);
    QVERIFY(positionsOf(f) == start);
    QVERIFY(f.RadioButton2->isChecked());
    QCOMPARE(f.Ausgabe->text(), output);
    QCOMPARE(f.Eingabe->text(), input);
    QCOMPARE(f.Lade->text(), load);

    // The keyboard is closed.
    keyText(f, "CD_");
    QCOMPARE(f.InputText, inputText);
    QCOMPARE(f.OutputText, outputText);
    QCOMPARE(f.Eingabe->text(), input);
    QCOMPARE(f.Ausgabe->text(), output);
    QVERIFY(positionsOf(f) == start);
    QVERIFY(seams_.errors.isEmpty());
    QVERIFY(seams_.dialogs.isEmpty());
}

void PanelRandomKeyTest::randomKeyIsAcceptedByCheck_data() {
    addEditionRows();
}

void PanelRandomKeyTest::randomKeyIsAcceptedByCheck() {
    QFETCH(QString, edition);
    auto form = makeForm(edition);
    TForm1& f = *form;
    f.Button[42]->click();
    const QByteArray drawn = listKeyBytes(f);
    // Moving the positions away from A shows that an accepted check sets every position back to A.
    setPositions(f, {1, 2, 3, 4, 5});

    f.Button[38]->click();

    QCOMPARE(f.Ausgabe->text(), acceptanceLines(editionNamed(edition)));
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(positionsOf(f) == kAllAtA);
    QCOMPARE(listKeyBytes(f), drawn);
    // The accepted record holds exactly the drawn bytes. Card entry k is byte k - 1, and the
    // inverse maps each entry back to k.
    QCOMPARE(recordBytes(f.machine.KeyRecord), drawn);
    for (int k = 1; k <= kSymbolCount; ++k) {
        QCOMPARE(int(f.machine.KeyCardPerm[k]), int(drawn.at(k - 1)));
        QCOMPARE(int(f.machine.KeyCardInverse[f.machine.KeyCardPerm[k]]), k);
    }
    // Acceptance opens all five buttons, including Button[35] and Button[40] in interleaved
    // editions.
    for (int b : {35, 37, 38, 40, 41}) {
        QVERIFY2(f.Button[b]->isEnabled(), qPrintable(QString::number(b)));
    }
    keyText(f, "AB");
    QCOMPARE(f.InputText, std::string("AB"));
    // Each keyed character yields one output character.
    QCOMPARE(f.OutputText.size(), std::size_t(2));
    QVERIFY(seams_.errors.isEmpty());
}

void PanelRandomKeyTest::randomKeyTwice_data() {
    addEditionRows();
}

void PanelRandomKeyTest::randomKeyTwice() {
    QFETCH(QString, edition);
    auto form = makeForm(edition);
    TForm1& f = *form;
    f.Button[42]->click();
    const QByteArray first = listKeyBytes(f);
    f.Button[42]->click();
    const QByteArray second = listKeyBytes(f);

    // Two draws in a row must differ, and the second one still leaves both flags invalid.
    QVERIFY(first != second);
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());
    QCOMPARE(f.Button[35]->isEnabled(), !isInterleaved(edition));
    QCOMPARE(f.Button[40]->isEnabled(), !isInterleaved(edition));
    // The check takes the latest draw, not the first.
    f.Button[38]->click();
    QCOMPARE(recordBytes(f.machine.KeyRecord), second);
}

void PanelRandomKeyTest::randomKeyThen_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("next"); // 0 refused check, 1 key load, 2 maintenance key
    QTest::addColumn<bool>("cipherButtons");
    for (const Edition& e : kEditions) {
        const QString n = nameOf(e);
        QTest::addRow("%s refused check", qPrintable(n)) << n << 0 << false;
        // After a key load the cipher buttons follow the same rule as after a draw: disabled only
        // in interleaved editions.
        QTest::addRow("%s key load", qPrintable(n)) << n << 1 << !isInterleaved(n);
        QTest::addRow("%s maintenance key", qPrintable(n)) << n << 2 << true;
    }
}

void PanelRandomKeyTest::randomKeyThen() {
    QFETCH(QString, edition);
    QFETCH(int, next);
    QFETCH(bool, cipherButtons);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("k.key"));
    // Writes a key file whose bytes differ in order from any likely draw, so the load below is
    // visible in the lists.
    QVERIFY(writeBytes(keyPath, reversedKeyBytes()));
    auto form = makeForm(edition);
    TForm1& f = *form;

    f.Button[42]->click();
    switch (next) {
    case 0: {
        // The operator picks another symbol in one list: a symbol that
        // another list of the drawn card already shows.
        QComboBox* list = f.ComboBox[7];
        const int before = list->currentIndex();
        // Moves one list to a neighbouring symbol, Up at the last index and Down elsewhere.
        // Because the card is a permutation, the new symbol is always one another list already
        // shows.
        QTest::keyClick(list, before == kSymbolCount ? Qt::Key_Up : Qt::Key_Down);
        QVERIFY(list->currentIndex() != before);
        // The output box then holds only the refusal line, ended by CRLF.
        QCOMPARE(f.Ausgabe->text(),
                 utf8(editionNamed(edition).texts.cardRejected) + QStringLiteral("\r\n"));
        QCOMPARE(int(f.KeyCardValid), 0);
        break;
    }
    case 1:
        // Answers the open dialog with the key file; Button[39] loads it.
        seams_.confirm(keyPath);
        f.Button[39]->click();
        QCOMPARE(listKeyBytes(f), reversedKeyBytes());
        // A loaded key is shown in the lists but stays unchecked.
        QCOMPARE(int(f.KeyCardValid), 0);
        break;
    default:
        // Button[36] sets the maintenance key, which is accepted at once without a separate check.
        f.Button[36]->click();
        QCOMPARE(f.Ausgabe->text(), acceptanceLines(editionNamed(edition)));
        QCOMPARE(int(f.KeyCardValid), 1);
        QCOMPARE(int(f.DiscsValid), 1);
        break;
    }
    // A refused check disables the cipher buttons in every edition, chained ones included.
    QCOMPARE(f.Button[35]->isEnabled(), cipherButtons);
    QCOMPARE(f.Button[40]->isEnabled(), cipherButtons);
    QVERIFY(seams_.errors.isEmpty());
}

QTEST_MAIN(PanelRandomKeyTest)
#include "panel_random_key_test.moc"
