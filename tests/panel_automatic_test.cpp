/*
 * Qt Test suite for the panel's automatic run: the text in the load window Lade is keyed when
 * Button[41] is clicked, filling InputText and OutputText and the Eingabe and Ausgabe windows, and
 * moving the disc positions. The WindowSeams object is installed once per test case and reset
 * before each test; after each test it checks that every queued dialog answer was used, and it
 * collects the error messages that tests inspect. Runs are checked against typed keys, against one
 * longer run, through a save and load round trip, and under address space limits where a run may
 * be refused.
 */
#include "panel/keyboard.h"
#include "panel/tform1.h"
#include "platform/file_dialog.h"
#include "tests/allocation_may_fail.h"
#include "tests/window_fixture.h"
#include "texts/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace morvek;
using namespace morvek::fixture;
using morvek::platform::FileDialog;

// Automatic processing of the load window.
class PanelAutomaticTest : public QObject {
    Q_OBJECT

private slots:
    // The seams stay installed across the whole case; init clears queued answers and errors so
    // none carry over between tests, and cleanup fails a test that left a queued answer unused.
    void initTestCase() { seams_.install(); }
    void init() { seams_.reset(); }
    void cleanup() { seams_.verifyAllAnswered(); }
    void cleanupTestCase() { seams_.uninstall(); }

    void automaticInertWhileGateClosed_data();
    void automaticInertWhileGateClosed();
    void automaticRoundTrip_data();
    void automaticRoundTrip();
    void automaticShortText_data();
    void automaticShortText();
    void automaticMatchesKeyboard_data();
    void automaticMatchesKeyboard();
    void automaticSecondRunContinues_data();
    void automaticSecondRunContinues();
    void automaticSkipsNonSymbols_data();
    void automaticSkipsNonSymbols();
    void keysAfterRunAppend();
    void automaticOutOfMemoryKeepsWindows();
    void automaticUnderMemoryLimits_data();
    void automaticUnderMemoryLimits();

private:
    WindowSeams seams_;
};

// The closer column picks the action that closes the gate: 0 random key, 1 key load, 2 cancelled
// key load.
void PanelAutomaticTest::automaticInertWhileGateClosed_data() {
    QTest::addColumn<int>("closer"); // 0 random key, 1 key load, 2 cancelled key load
    QTest::newRow("random key") << 0;
    QTest::newRow("key load") << 1;
    QTest::newRow("cancelled key load") << 2;
}

// After a random key or an attempted key load, the automatic button stays enabled but must change
// nothing and report no error until a check is accepted.
void PanelAutomaticTest::automaticInertWhileGateClosed() {
    QFETCH(int, closer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("k.key"));
    // The confirmed key load needs a file to read.
    QVERIFY(writeBytes(keyPath, reversedKeyBytes()));
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    // Typed text first, so any change a run made to the texts would show.
    keyText(f, "AB");
    f.Lade->replaceContent(QStringLiteral("HALLO"));
    if (closer == 0) {
        f.Button[42]->click();
    } else {
        if (closer == 1) {
            seams_.confirm(keyPath);
        } else {
            seams_.cancelDialog();
        }
        f.Button[39]->click();
    }
    QVERIFY(f.Button[41]->isEnabled());
    const std::string inputText = f.InputText;
    const std::string outputText = f.OutputText;
    const QString input = f.Eingabe->text();
    const QString output = f.Ausgabe->text();
    const Places positions = positionsOf(f);

    f.Button[41]->click();

    QCOMPARE(f.InputText, inputText);
    QCOMPARE(f.OutputText, outputText);
    QCOMPARE(f.Eingabe->text(), input);
    QCOMPARE(f.Ausgabe->text(), output);
    QCOMPARE(f.Lade->text(), QStringLiteral("HALLO"));
    QVERIFY(positionsOf(f) == positions);
    QVERIFY(f.Button[41]->isEnabled());
    QVERIFY(seams_.errors.isEmpty());

    // An accepted check opens it again.
    f.Button[38]->click();
    // Now the run keys the load window's HALLO from scratch.
    f.Button[41]->click();
    QCOMPARE(f.InputText, std::string("HALLO"));
}

void PanelAutomaticTest::automaticRoundTrip_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("deciphered");
    // Lower case is raised, blanks become '_', y and Y stay as Y and the digit 7 is kept.
    // Deciphering shows each Y symbol as '_', so "BOOT y Y_" comes back as "BOOT_____".
    const QString plain = QStringLiteral("Treffpunkt morgen um neun Uhr am Kai 7 Boot y Y_ende");
    const QString keyed = QStringLiteral("TREFFPUNKT_MORGEN_UM_NEUN_UHR_AM_KAI_7_BOOT_Y_Y_ENDE");
    const QString deciphered =
        QStringLiteral("TREFFPUNKT_MORGEN_UM_NEUN_UHR_AM_KAI_7_BOOT_____ENDE");
    for (const char* e : {"emulator-de-chained", "emulator-de-interleaved"}) {
        QTest::newRow(e) << QString::fromLatin1(e) << plain << keyed << deciphered;
    }
}

// Loads a file, enciphers it, saves the output, loads it back and deciphers from the same start.
// Saving under "secret" and loading "secret.cif" shows the saved file carries that ending.
void PanelAutomaticTest::automaticRoundTrip() {
    QFETCH(QString, edition);
    QFETCH(QString, plain);
    QFETCH(QString, keyed);
    QFETCH(QString, deciphered);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainPath = dir.filePath(QStringLiteral("plain.txt"));
    QVERIFY(writeBytes(plainPath, plain.toLatin1()));
    auto form = makeForm(edition);
    TForm1& f = *form;
    const Places start{3, 17, 0, 29, 11};
    setPositions(f, start);

    seams_.confirm(plainPath);
    f.Button[40]->click();
    QCOMPARE(f.Lade->text(), plain);
    f.Button[41]->click();
    QCOMPARE(QString::fromStdString(f.InputText), keyed);
    const QString cipher = QString::fromStdString(f.OutputText);
    QCOMPARE(cipher.size(), keyed.size());
    // Every output character must be a machine symbol.
    for (const QChar c : cipher) {
        QVERIFY2(symbolOfChar(c.toLatin1()) != 0, qPrintable(cipher));
    }
    QCOMPARE(f.Eingabe->text(), keyed);
    QCOMPARE(f.Ausgabe->text(), cipher);
    // The run must have moved the discs; the second run resets them to the start before
    // deciphering.
    QVERIFY(positionsOf(f) != start);

    seams_.confirm(dir.filePath(QStringLiteral("secret")));
    f.Button[35]->click();
    seams_.confirm(dir.filePath(QStringLiteral("secret.cif")));
    f.Button[40]->click();
    QCOMPARE(f.Lade->text(), cipher);

    setPositions(f, start);
    decipherMode(f);
    f.Button[41]->click();
    QCOMPARE(QString::fromStdString(f.InputText), cipher);
    QCOMPARE(QString::fromStdString(f.OutputText), deciphered);
    QCOMPARE(f.Ausgabe->text(), deciphered);
    QVERIFY(seams_.errors.isEmpty());
}

void PanelAutomaticTest::automaticShortText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("one symbol") << QStringLiteral("A");
    QTest::newRow("one blank") << QStringLiteral(" ");
    QTest::newRow("one y") << QStringLiteral("y");
    QTest::newRow("empty") << QString();
}

// After typing AB, a load text of at most one character leaves both texts and windows empty and
// the positions as the typing left them, with no error.
void PanelAutomaticTest::automaticShortText() {
    QFETCH(QString, text);
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    keyText(f, "AB");
    const Places positions = positionsOf(f);
    runAutomatic(f, text);
    QCOMPARE(f.InputText, std::string());
    QCOMPARE(f.OutputText, std::string());
    QCOMPARE(f.Eingabe->text(), QString());
    QCOMPARE(f.Ausgabe->text(), QString());
    QCOMPARE(f.Lade->text(), text);
    QVERIFY(positionsOf(f) == positions);
    QVERIFY(seams_.errors.isEmpty());
}

// Keys typed for the same text; in keys, '_' stands for the Y symbol. y, Y, '_' and blank followed
// by A are all typed as "_A" in both modes, while InputText shows y and Y as 'Y' and '_' and blank
// as '_'.
void PanelAutomaticTest::automaticMatchesKeyboard_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("keys"); // "_" is the Y symbol
    QTest::addColumn<bool>("decipher");
    QTest::addColumn<QString>("keyed");
    for (const Edition& e : kEditions) {
        QTest::addRow("%s two characters", qPrintable(nameOf(e)))
            << nameOf(e) << QStringLiteral("AB") << QByteArray("AB") << false
            << QStringLiteral("AB");
    }
    QTest::newRow("lower case") << nameOf(kEditions[0]) << QStringLiteral("hallo2")
                                << QByteArray("HALLO2") << false << QStringLiteral("HALLO2");
    const std::array<std::pair<const char*, const char*>, 4> ys{
        {{"y", "YA"}, {"Y", "YA"}, {"_", "_A"}, {" ", "_A"}}};
    for (const auto& [c, keyed] : ys) {
        for (const bool decipher : {false, true}) {
            QTest::addRow("\"%s\" %s", c, decipher ? "deciphering" : "enciphering")
                << nameOf(kEditions[0]) << QString::fromLatin1(c) + QLatin1Char('A')
                << QByteArray("_A") << decipher << QString::fromLatin1(keyed);
        }
    }
}

// Two windows with the same edition, start and mode: one runs the load text, the other is typed.
// Output, positions and the output window must agree, with one output character per keyed symbol.
void PanelAutomaticTest::automaticMatchesKeyboard() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(QByteArray, keys);
    QFETCH(bool, decipher);
    QFETCH(QString, keyed);
    auto automatic = makeForm(edition);
    auto typed = makeForm(edition);
    const Places start{7, 30, 12, 0, 21};
    for (TForm1* f : {automatic.get(), typed.get()}) {
        setPositions(*f, start);
        if (decipher) {
            decipherMode(*f);
        }
    }
    runAutomatic(*automatic, text);
    keyText(*typed, keys.constData());

    QCOMPARE(QString::fromStdString(automatic->InputText), keyed);
    QCOMPARE(automatic->OutputText.size(), std::size_t(keys.size()));
    QCOMPARE(automatic->OutputText, typed->OutputText);
    QVERIFY(positionsOf(*automatic) == positionsOf(*typed));
    QVERIFY(positionsOf(*automatic) != start);
    QCOMPARE(automatic->Ausgabe->text(), typed->Ausgabe->text());
    QVERIFY(seams_.errors.isEmpty());
}

void PanelAutomaticTest::automaticSecondRunContinues_data() {
    QTest::addColumn<QString>("edition");
    for (const char* e : {"emulator-de-chained", "emulator-de-interleaved"}) {
        QTest::newRow(e) << QString::fromLatin1(e);
    }
}

// The second click continues from where the first run left the discs, so two runs of the text
// equal one run of the text doubled, while InputText holds only the second run's text.
void PanelAutomaticTest::automaticSecondRunContinues() {
    QFETCH(QString, edition);
    const QString text = QStringLiteral("HALLOBALLO");
    auto twice = makeForm(edition);
    auto once = makeForm(edition);
    runAutomatic(*twice, text);
    const std::string first = twice->OutputText;
    twice->Button[41]->click();
    const std::string second = twice->OutputText;
    runAutomatic(*once, text + text);

    QVERIFY(first != second);
    QCOMPARE(twice->InputText, text.toStdString());
    QCOMPARE(first + second, once->OutputText);
    QVERIFY(positionsOf(*twice) == positionsOf(*once));
    QCOMPARE(twice->Ausgabe->text(), QString::fromStdString(second));
}

void PanelAutomaticTest::automaticSkipsNonSymbols_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    const QString de = nameOf(kEditions[0]);
    // Line breaks, J, W and X in either case, the digits 0 and 1, punctuation and characters
    // outside the symbol set are dropped; blanks stay.
    QTest::newRow("line breaks") << de << QStringLiteral("AB\nCD\r\nEF\rGH")
                                 << QStringLiteral("ABCDEFGH");
    QTest::newRow("J W X") << de << QStringLiteral("AjBwCxDJWX") << QStringLiteral("ABCD");
    QTest::newRow("digits 0 1") << de << QStringLiteral("2013 1004") << QStringLiteral("23 4");
    QTest::newRow("punctuation") << de << QStringLiteral("A.B,C;D:E!F?G-H'I\"K(L)")
                                 << QStringLiteral("ABCDEFGHIKL");
    QTest::newRow("umlauts") << de << QString::fromUtf8("Käse über Öl ß€")
                             << QStringLiteral("Kse ber l ");
    QTest::newRow("leading non-symbols")
        << de << QStringLiteral("\n01!?AB") << QStringLiteral("AB");
    QTest::newRow("interleaved, mixed")
        << QStringLiteral("emulator-de-interleaved")
        << QString::fromUtf8("Hallo, Welt!\nJa ä 10 x.") << QStringLiteral("Hallo elta   ");
}

// Dropped characters must take no step: texts, windows and positions must match a run over the
// clean text.
void PanelAutomaticTest::automaticSkipsNonSymbols() {
    QFETCH(QString, edition);
    QFETCH(QString, raw);
    QFETCH(QString, clean);
    auto withOthers = makeForm(edition);
    auto without = makeForm(edition);
    runAutomatic(*withOthers, raw);
    runAutomatic(*without, clean);

    QVERIFY(!without->OutputText.empty());
    QCOMPARE(withOthers->InputText, without->InputText);
    QCOMPARE(withOthers->OutputText, without->OutputText);
    QCOMPARE(withOthers->InputText.size(), withOthers->OutputText.size());
    QCOMPARE(withOthers->Eingabe->text(), QString::fromStdString(without->InputText));
    QCOMPARE(withOthers->Ausgabe->text(), QString::fromStdString(without->OutputText));
    QVERIFY(positionsOf(*withOthers) == positionsOf(*without));
    QVERIFY(seams_.errors.isEmpty());
}

// Keys typed after a run append to both texts: running ABC and then typing D and Y gives the same
// output as running "ABCD ".
void PanelAutomaticTest::keysAfterRunAppend() {
    auto form = makeForm(nameOf(kEditions[0]));
    auto reference = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    runAutomatic(f, QStringLiteral("ABC"));
    keyText(f, "D_");
    runAutomatic(*reference, QStringLiteral("ABCD "));

    QCOMPARE(f.InputText, std::string("ABCD_"));
    QCOMPARE(f.OutputText, reference->OutputText);
    QCOMPARE(f.Eingabe->text(), QStringLiteral("ABCD_"));
    QCOMPARE(f.Ausgabe->text(), QString::fromStdString(reference->OutputText));

    // A later run starts both texts afresh.
    runAutomatic(f, QStringLiteral("EF"));
    QCOMPARE(f.InputText, std::string("EF"));
    QCOMPARE(f.OutputText.size(), std::size_t(2));
    QCOMPARE(f.Eingabe->text(), QStringLiteral("EF"));
}

namespace {

// What an operator sees and what the texts hold, to tell that a refused run
// changed nothing.
struct Shown {
    QString input;
    QString output;
    QString loaded;
    std::string inputText;
    std::string outputText;
    Places positions;

    // Snapshot of the three windows, both texts and the positions; the defaulted == compares all
    // six fields.
    static Shown of(const TForm1& f) {
        return {f.Eingabe->text(), f.Ausgabe->text(), f.Lade->text(),
                f.InputText,       f.OutputText,      positionsOf(f)};
    }
    bool operator==(const Shown&) const = default;
};

// A window that has typed a little and holds a text at the cap in its load
// window, as after loading such a file.
std::unique_ptr<TForm1> formWithTextAtCap() {
    auto form = makeForm(nameOf(kEditions[0]));
    keyText(*form, "AB");
    // A load text of kLoadedTextCap 'A's is the largest case the memory tests run.
    form->Lade->replaceContent(QString(qsizetype(kLoadedTextCap), QLatin1Char('A')));
    return form;
}

// The exact message a refused run must report.
const QString kRefused = QStringLiteral("Out of memory: Automatik.");

} // namespace

// Too little memory for the two texts once laid out: refused before any
// window is touched.
void PanelAutomaticTest::automaticOutOfMemoryKeepsWindows() {
    auto form = formWithTextAtCap();
    TForm1& f = *form;
    const Shown before = Shown::of(f);
    // The limit sits 40 times the cap above what is already in use; leaving the block lifts it
    // before the checks run.
    const rlim_t inUse = addressSpaceInUse();
    QVERIFY(inUse > 0);
    {
        const AddressSpaceLimit limit(inUse + 40 * kLoadedTextCap);
        QVERIFY(limit.ok());
        f.Button[41]->click();
    }
    // Exactly one error, with the refusal text, and nothing shown may have changed.
    seams_.verifyOneError(kRefused);
    QVERIFY(Shown::of(f) == before);
}

void PanelAutomaticTest::automaticUnderMemoryLimits_data() {
    QTest::addColumn<int>("mebibytes");
    QTest::addColumn<bool>("mustRun");
    // From certain refusal to certain room, through the margin where the
    // layout used to run out part-way. Two texts at the cap ask for 144 MiB.
    for (int m = 40; m <= 260; m += 10) {
        // Rows run from 40 to 260 in steps of 10; from 200 on, the run must succeed.
        QTest::addRow("+%d MiB", m) << m << (m >= 200);
    }
}

// Under every limit a run is either done whole or refused with the windows
// as they were; it never ends the program.
void PanelAutomaticTest::automaticUnderMemoryLimits() {
    QFETCH(int, mebibytes);
    QFETCH(bool, mustRun);
    // Computed once without a limit and shared by every row.
    static const std::string expected = [] {
        auto reference = formWithTextAtCap();
        reference->Button[41]->click();
        return reference->OutputText;
    }();
    QCOMPARE(expected.size(), kLoadedTextCap);

    auto form = formWithTextAtCap();
    TForm1& f = *form;
    const Shown before = Shown::of(f);
    const rlim_t inUse = addressSpaceInUse();
    QVERIFY(inUse > 0);
    {
        // Each row allows mebibytes times the cap above current use.
        const AddressSpaceLimit limit(inUse + rlim_t(mebibytes) * kLoadedTextCap);
        QVERIFY(limit.ok());
        f.Button[41]->click();
        // Painted under the limit too, as the event loop would.
        f.Eingabe->repaint();
        f.Ausgabe->repaint();
    }
    // Below 200 either outcome is allowed, but a run without an error must be whole, and a refusal
    // must leave every window as it was.
    if (mustRun || seams_.errors.isEmpty()) {
        QVERIFY(seams_.errors.isEmpty());
        QCOMPARE(f.OutputText, expected);
        QCOMPARE(f.InputText, std::string(kLoadedTextCap, 'A'));
        QCOMPARE(f.Eingabe->text(), QString::fromStdString(f.InputText));
        QCOMPARE(f.Ausgabe->text(), QString::fromStdString(expected));
    } else {
        seams_.verifyOneError(kRefused);
        QVERIFY(Shown::of(f) == before);
    }
}

// QTEST_MAIN supplies main, and the moc include is needed because Q_OBJECT is used in this file.
QTEST_MAIN(PanelAutomaticTest)
#include "panel_automatic_test.moc"
