/*
 * Tests the cipher panel form's random key, key files, cipher-text files and automatic processing
 * in every edition. Each test drives a TForm1 through its numbered buttons and on-screen keyboard,
 * then checks widget states, machine state and bytes on disk. A test answerer installed once for
 * the run stands in for the file dialog: each dialog is recorded in seen_ and takes the next
 * queued Answer, and a dialog with nothing queued is counted and cancelled. An error-box hook
 * collects messages in errors_. init clears this shared state before each test, and cleanup fails
 * a test that opened an unprepared dialog or left an answer unused, so every confirm or
 * cancelDialog must be queued before its click, in the order the dialogs open.
 */
#include "editions/edition.h"
#include "machine/symbols.h"
#include "panel/keyboard.h"
#include "panel/tform1.h"
#include "platform/error_box.h"
#include "platform/file_dialog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace QTest {
// Lets QCOMPARE print std::string values when a comparison fails; QTest frees the qstrdup copy.
template <> inline char* toString(const std::string& s) {
    return qstrdup(s.c_str());
}
// Prints a missing file as "no file", so a failed read and an empty file look different in failure
// output.
template <> inline char* toString(const std::optional<QByteArray>& bytes) {
    return bytes ? toString(*bytes) : qstrdup("no file");
}
} // namespace QTest

using namespace morvek;
using morvek::platform::FileDialog;

namespace {

using Answer = std::function<std::optional<QString>(const FileDialog&)>;
using Places = std::array<int, kPlaceCount>;

// Edition texts are UTF-8 C strings, so every comparison against them decodes them the same way.
QString utf8(const char* s) {
    return QString::fromUtf8(s);
}

// Built from data and size, so the deliverable name needs no terminating zero.
QString nameOf(const Edition& e) {
    return QString::fromUtf8(e.deliverable.data(), static_cast<qsizetype>(e.deliverable.size()));
}

// qFatal ends the whole run, so an unknown name in a data row stops everything instead of failing
// one row.
const Edition& editionNamed(const QString& deliverable) {
    const Edition* e = findEdition(deliverable.toStdString());
    if (e == nullptr) {
        qFatal("no edition %s", qPrintable(deliverable));
    }
    return *e;
}

// The edition name carries the variant, for example "emulator-de-interleaved" is both interleaved
// and German.
bool isInterleaved(const QString& deliverable) {
    return deliverable.contains(QStringLiteral("interleaved"));
}

bool isGerman(const QString& deliverable) {
    return deliverable.contains(QStringLiteral("-de-"));
}

// Each test builds its own form, so no key, text or button state carries over between rows.
std::unique_ptr<TForm1> makeForm(const QString& deliverable) {
    return std::make_unique<TForm1>(editionNamed(deliverable));
}

// The two lines the output shows once a key is accepted, each ending in CRLF; the start-up output
// is expected to equal them too.
QString acceptanceLines(const Edition& e) {
    return utf8(e.texts.cardAccepted) + QStringLiteral("\r\n") + utf8(e.texts.discsAccepted) +
           QStringLiteral("\r\n");
}

// The key as the lists show it, in key-file byte order.
QByteArray listKeyBytes(const TForm1& f) {
    // Card bytes come first, then disc bytes, the same layout as the key file and recordBytes, so
    // the three can be compared directly; the widget arrays are indexed from 1.
    QByteArray bytes;
    for (int k = 1; k <= kSymbolCount; ++k) {
        bytes.append(static_cast<char>(f.ComboBox[k]->currentIndex()));
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        bytes.append(static_cast<char>(f.ComboBoxS[p]->currentIndex()));
    }
    return bytes;
}

// Same layout as listKeyBytes, read from the machine's record instead of the lists, so a test can
// tell what the lists show from what the machine uses.
QByteArray recordBytes(const TKeyRecord& record) {
    QByteArray bytes;
    for (int k = 1; k <= kSymbolCount; ++k) {
        bytes.append(static_cast<char>(record.KeyCard[k]));
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        bytes.append(static_cast<char>(record.DiscOrder[p]));
    }
    return bytes;
}

// A valid key unlike the maintenance key: the card reversed, the discs reversed.
QByteArray reversedKeyBytes() {
    // Card bytes run from kSymbolCount down to 1 and disc bytes from kPlaceCount-1 down to 0, so
    // with five places the discs read 4,3,2,1,0; both parts remain permutations.
    QByteArray bytes;
    for (int k = 1; k <= kSymbolCount; ++k) {
        bytes.append(static_cast<char>(kSymbolCount + 1 - k));
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        bytes.append(static_cast<char>(kPlaceCount - p));
    }
    return bytes;
}

// Disc positions are read from the ComboBoxSS lists into a zero-based array, place p going to
// index p-1.
Places positionsOf(const TForm1& f) {
    Places out{};
    for (int p = 1; p <= kPlaceCount; ++p) {
        out[static_cast<std::size_t>(p - 1)] = f.ComboBoxSS[p]->currentIndex();
    }
    return out;
}

// Only the position lists are set; no button is clicked, so nothing is enciphered by this.
void setPositions(TForm1& f, const Places& positions) {
    for (int p = 1; p <= kPlaceCount; ++p) {
        f.ComboBoxSS[p]->setCurrentIndex(positions[static_cast<std::size_t>(p - 1)]);
    }
}

// The positions an accepted check leaves on every place.
const Places kAllAtA{kPositionA, kPositionA, kPositionA, kPositionA, kPositionA};

// Keys one character on the on-screen keyboard; "_" is the Y symbol, through
// whichever of the space and Y keys the mode enables.
void key(TForm1& f, char c) {
    // When RadioButton2 is checked the space button is pressed, otherwise the Y button.
    if (c == '_') {
        f.Button[f.RadioButton2->isChecked() ? kSpaceKeyButton : kYKeyButton]->click();
        return;
    }
    // The first keyboard entry with this character wins.
    for (const KeyDef& k : kKeyboard) {
        if (k.character == c) {
            f.Button[k.button]->click();
            return;
        }
    }
    // A character missing from the keyboard aborts the run, so typos in test strings cannot pass
    // silently.
    qFatal("no key for %c", c);
}

void keyText(TForm1& f, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        key(f, *c);
    }
}

// A failing QVERIFY here returns only from this helper; the failure is still recorded for the
// running test.
void decipherMode(TForm1& f) {
    f.RadioButton1->click();
    QVERIFY(f.RadioButton1->isChecked());
}

// Replaces the load area's text and presses the automatic button, which processes that text.
void runAutomatic(TForm1& f, const QString& text) {
    f.Lade->replaceContent(text);
    f.Button[41]->click();
}

// Snapshots the enabled flag of every button, combo box and plain text edit under the form,
// skipping the widgets in except; two snapshots are compared pair by pair in findChildren order.
std::vector<std::pair<const QWidget*, bool>>
enabledStates(const TForm1& f, const std::set<const QWidget*>& except = {}) {
    std::vector<std::pair<const QWidget*, bool>> out;
    for (const QWidget* w : f.findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QAbstractButton*>(w) != nullptr ||
                             qobject_cast<const QComboBox*>(w) != nullptr ||
                             qobject_cast<const QPlainTextEdit*>(w) != nullptr;
        // Widgets in except are left out because the action under test is allowed to change them.
        if (control && except.count(w) == 0) {
            out.emplace_back(w, w->isEnabled());
        }
    }
    return out;
}

// Returns nullopt when the file cannot be opened, so a missing file and an empty file compare
// differently.
std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// Truncate drops any old content; a short write counts as failure.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Hidden and system entries are included and sorted by name, so a failed save that left any file
// behind changes the list.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The test's own CP1252 table, so that the program's is not its own oracle.
QByteArray cp1252(const QString& text) {
    // Index i of high is the character stored at byte 0x80+i.
    static constexpr std::array<char16_t, 32> high{
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII and the range 0xA0 to 0xFF keep their code as the byte value, so 'ä' (0xE4)
        // becomes byte 0xE4.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        // Characters outside the table become '?', so 'Ж' is written as "?".
        char byte = '?';
        for (std::size_t i = 0; i < high.size(); ++i) {
            if (high[i] == u) {
                byte = static_cast<char>(0x80 + i);
            }
        }
        out.append(byte);
    }
    return out;
}

// The name the key-save dialog is expected to propose: today's date as day, month and two-digit
// year, then ".key".
QString keyFileDate() {
    return QDate::currentDate().toString(QStringLiteral("ddMMyy")) + QStringLiteral(".key");
}

// Lowers the file size limit so that writes beyond it fail as on a full disk;
// the signal that would end the process is ignored meanwhile.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, so a write past the limit fails with an
    // error instead of ending the test process; only the soft limit changes, and ok_ records
    // whether setrlimit accepted it.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Restores the saved limit and then the saved signal handler, undoing the constructor in
    // reverse order.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Copying is disabled because each copy's destructor would restore the limit and handler
    // again.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    // Limit and handler saved by the constructor for the destructor to restore.
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// What one dialog was opened with: its kind, file filter and proposed file name.
struct DialogSeen {
    FileDialog::Kind kind;
    QString filter;
    QString fileName;
};

// One message box as the error hook received it.
struct ErrorSeen {
    QString caption;
    QString text;
};

} // namespace

// The fields below are shared by every test and reset by init, so each test sees only its own
// dialogs, answers and errors.
class PanelFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void randomKeyClosesGatesOnly_data();
    void randomKeyClosesGatesOnly();
    void randomKeyIsAcceptedByCheck_data();
    void randomKeyIsAcceptedByCheck();
    void randomKeyTwice_data();
    void randomKeyTwice();
    void randomKeyThen_data();
    void randomKeyThen();

    void keyFileRoundTrip_data();
    void keyFileRoundTrip();
    void keyFileLoadsInEveryEdition_data();
    void keyFileLoadsInEveryEdition();
    void keySaveKeepsNameAsGiven_data();
    void keySaveKeepsNameAsGiven();
    void keySaveOverExistingFile_data();
    void keySaveOverExistingFile();
    void keyLoadUsesFirst36Bytes();
    void keyLoadCancelled_data();
    void keyLoadCancelled();
    void keyLoadRefusesBadFile_data();
    void keyLoadRefusesBadFile();
    void keySaveFailure_data();
    void keySaveFailure();
    void openDialogOffersLastConfirmedName();

    void cipherSaveAfterStartUp_data();
    void cipherSaveAfterStartUp();
    void cipherSaveNames_data();
    void cipherSaveNames();
    void cipherSaveEmptyOutput_data();
    void cipherSaveEmptyOutput();
    void cipherSaveReplacesFile();
    void cipherSaveFailureKeepsOldFile_data();
    void cipherSaveFailureKeepsOldFile();
    void cipherLoadNormalises_data();
    void cipherLoadNormalises();
    void cipherRoundTripByteForByte_data();
    void cipherRoundTripByteForByte();
    void cipherLoadFailure_data();
    void cipherLoadFailure();
    void fileHandlersKeepEnabledStates_data();
    void fileHandlersKeepEnabledStates();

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

private:
    // Queues an answer for the next dialog; answers are used first in, first out.
    void answer(Answer a) { answers_.push_back(std::move(a)); }
    void confirm(const QString& path) {
        // Confirms the dialog with the given path, as if the operator chose it.
        answer([path](const FileDialog&) { return std::optional<QString>(path); });
    }
    void cancelDialog() {
        // An empty optional stands for the operator cancelling the dialog.
        answer([](const FileDialog&) { return std::optional<QString>(); });
    }
    void verifyOneError(const QString& startsWith);

    // Every dialog opened, unexpected ones included, in the order they opened.
    QList<DialogSeen> seen_;
    std::deque<Answer> answers_;
    // Dialogs that opened with no answer queued; cleanup requires zero.
    int unexpectedDialogs_ = 0;
    QList<ErrorSeen> errors_;
};

// The title set here is the caption every error box must carry, which verifyOneError checks.
void PanelFilesTest::initTestCase() {
    platform::setApplicationTitle(QStringLiteral("Morvek"));
    // Both hooks capture this, so cleanupTestCase removes them before the test object goes away.
    platform::setErrorBoxHook([this](const QString& caption, const QString& text) {
        errors_.append({caption, text});
    });
    FileDialog::setTestAnswerer([this](const FileDialog& d) -> std::optional<QString> {
        // Recorded before an answer is looked for, so an unexpected dialog still shows up in
        // seen_.
        seen_.append({d.kind(), d.filter(), d.fileName()});
        // With no answer queued the dialog is counted and cancelled, and cleanup then fails the
        // test.
        if (answers_.empty()) {
            ++unexpectedDialogs_;
            return std::nullopt;
        }
        // The answer is moved out and popped before it is called.
        Answer next = std::move(answers_.front());
        answers_.pop_front();
        return next(d);
    });
}

// Clears the shared state before each test function and each data row.
void PanelFilesTest::init() {
    seen_.clear();
    answers_.clear();
    unexpectedDialogs_ = 0;
    errors_.clear();
}

// Failing here fails the test function just run, so a wrong number of dialogs is blamed on that
// test.
void PanelFilesTest::cleanup() {
    QCOMPARE(unexpectedDialogs_, 0);
    QVERIFY2(answers_.empty(), "a prepared dialog answer was never asked for");
}

void PanelFilesTest::cleanupTestCase() {
    // An empty function removes each hook.
    FileDialog::setTestAnswerer({});
    platform::setErrorBoxHook({});
}

// Requires exactly one error box with the application title, a message ending in a full stop and
// starting with startsWith, for example "File not found".
void PanelFilesTest::verifyOneError(const QString& startsWith) {
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(errors_.front().caption, QStringLiteral("Morvek"));
    QVERIFY2(errors_.front().text.endsWith(QLatin1Char('.')), qPrintable(errors_.front().text));
    QVERIFY2(errors_.front().text.startsWith(startsWith), qPrintable(errors_.front().text));
}

// ---- random key

void PanelFilesTest::randomKeyClosesGatesOnly_data() {
    // Two rows per edition; the flipped row disables buttons 38, 35 and 41 first, to show the
    // random key enables 38 whatever its state before.
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("flipped");
    for (const Edition& e : kEditions) {
        QTest::addRow("%s after start-up", qPrintable(nameOf(e))) << nameOf(e) << false;
        QTest::addRow("%s buttons flipped", qPrintable(nameOf(e))) << nameOf(e) << true;
    }
}

// Button 42 draws a random key into the lists and closes the key gates: both valid flags drop to
// 0, 37 is disabled, 38 enabled, and interleaved editions also disable 35 and 40. Everything else
// must be left as it was.
void PanelFilesTest::randomKeyClosesGatesOnly() {
    QFETCH(QString, edition);
    QFETCH(bool, flipped);
    auto form = makeForm(edition);
    TForm1& f = *form;
    // Typing first makes the input and output texts non-empty, so the later comparisons show the
    // draw did not clear them.
    keyText(f, "AB");
    const Places start{5, 9, 13, 2, 30};
    setPositions(f, start);
    if (flipped) {
        f.Button[38]->setEnabled(false);
        f.Button[35]->setEnabled(false);
        f.Button[41]->setEnabled(false);
    }
    // Chained editions leave 35 and 40 as they were, so their states before the draw are the
    // expected ones.
    const bool button35 = f.Button[35]->isEnabled();
    const bool button40 = f.Button[40]->isEnabled();
    // The four buttons the draw may change are left out of the snapshot.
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
    QCOMPARE(f.Button[35]->isEnabled(), isInterleaved(edition) ? false : button35);
    QCOMPARE(f.Button[40]->isEnabled(), isInterleaved(edition) ? false : button40);
    QVERIFY(enabledStates(f, {f.Button[35], f.Button[37], f.Button[38], f.Button[40]}) == others);

    // The card must be a permutation: each symbol lies in 1 to kSymbolCount, and a set of
    // kSymbolCount members proves there is no duplicate.
    std::set<int> card;
    for (int k = 1; k <= kSymbolCount; ++k) {
        const int symbol = f.ComboBox[k]->currentIndex();
        QVERIFY2(symbol >= 1 && symbol <= kSymbolCount, qPrintable(QString::number(symbol)));
        card.insert(symbol);
    }
    QCOMPARE(card.size(), std::size_t(kSymbolCount));
    // The disc order is a permutation of 0 to kDiscCount-1, checked the same way.
    std::set<int> discs;
    for (int p = 1; p <= kPlaceCount; ++p) {
        const int disc = f.ComboBoxS[p]->currentIndex();
        QVERIFY(disc >= 0 && disc < kDiscCount);
        discs.insert(disc);
    }
    QCOMPARE(discs.size(), std::size_t(kDiscCount));
    QVERIFY(listKeyBytes(f) != listsBefore);

    // Record, permutation and inverse are unchanged, so the drawn key reaches the machine only
    // through an accepted check.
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
    QVERIFY(errors_.isEmpty());
    // A random key opens no dialog and shows no error.
    QVERIFY(seen_.isEmpty());
}

// One row per edition; several other tests reuse these rows.
void PanelFilesTest::randomKeyIsAcceptedByCheck_data() {
    QTest::addColumn<QString>("edition");
    for (const Edition& e : kEditions) {
        QTest::addRow("%s", qPrintable(nameOf(e))) << nameOf(e);
    }
}

// An accepted check adopts the drawn key: acceptance lines in the output, both flags 1, positions
// back at A, and the record, permutation and inverse built from the lists.
void PanelFilesTest::randomKeyIsAcceptedByCheck() {
    QFETCH(QString, edition);
    auto form = makeForm(edition);
    TForm1& f = *form;
    f.Button[42]->click();
    const QByteArray drawn = listKeyBytes(f);
    // Positions away from A show that the check resets them.
    setPositions(f, {1, 2, 3, 4, 5});

    f.Button[38]->click();

    QCOMPARE(f.Ausgabe->text(), acceptanceLines(editionNamed(edition)));
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(positionsOf(f) == kAllAtA);
    QCOMPARE(listKeyBytes(f), drawn);
    QCOMPARE(recordBytes(f.machine.KeyRecord), drawn);
    // Permutation entry k equals card byte k-1 of the lists, and the inverse maps it back to k.
    for (int k = 1; k <= kSymbolCount; ++k) {
        QCOMPARE(int(f.machine.KeyCardPerm[k]), int(drawn.at(k - 1)));
        QCOMPARE(int(f.machine.KeyCardInverse[f.machine.KeyCardPerm[k]]), k);
    }
    for (int b : {35, 37, 38, 40, 41}) {
        QVERIFY2(f.Button[b]->isEnabled(), qPrintable(QString::number(b)));
    }
    // After the check the keyboard works again: two keys give two input and two output characters.
    keyText(f, "AB");
    QCOMPARE(f.InputText, std::string("AB"));
    QCOMPARE(f.OutputText.size(), std::size_t(2));
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::randomKeyTwice_data() {
    randomKeyIsAcceptedByCheck_data();
}

// A second draw must change the lists again and keep the gates closed; the check afterwards adopts
// the second key, not the first.
void PanelFilesTest::randomKeyTwice() {
    QFETCH(QString, edition);
    auto form = makeForm(edition);
    TForm1& f = *form;
    f.Button[42]->click();
    const QByteArray first = listKeyBytes(f);
    f.Button[42]->click();
    const QByteArray second = listKeyBytes(f);

    QVERIFY(first != second);
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());
    QCOMPARE(f.Button[35]->isEnabled(), !isInterleaved(edition));
    QCOMPARE(f.Button[40]->isEnabled(), !isInterleaved(edition));
    f.Button[38]->click();
    QCOMPARE(recordBytes(f.machine.KeyRecord), second);
}

void PanelFilesTest::randomKeyThen_data() {
    QTest::addColumn<QString>("edition");
    // Each edition gets three follow-ups to a random key; cipherButtons is whether buttons 35 and
    // 40 are expected enabled afterwards.
    QTest::addColumn<int>("next"); // 0 refused check, 1 key load, 2 maintenance key
    QTest::addColumn<bool>("cipherButtons");
    for (const Edition& e : kEditions) {
        const QString n = nameOf(e);
        QTest::addRow("%s refused check", qPrintable(n)) << n << 0 << false;
        QTest::addRow("%s key load", qPrintable(n)) << n << 1 << !isInterleaved(n);
        QTest::addRow("%s maintenance key", qPrintable(n)) << n << 2 << true;
    }
}

// After a random key, a refused list change keeps 35 and 40 disabled in every edition, a key load
// enables them only in chained editions, and the maintenance key (button 36) accepts its key and
// enables them.
void PanelFilesTest::randomKeyThen() {
    QFETCH(QString, edition);
    QFETCH(int, next);
    QFETCH(bool, cipherButtons);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("k.key"));
    // The file holds the reversed key, so a load is visible as a change of the lists.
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
        // Moving one list by one step shows a symbol another list already holds, since the drawn
        // card is a permutation; at the last index the step goes up to stay in range, so at
        // kSymbolCount it lands on kSymbolCount-1.
        QTest::keyClick(list, before == kSymbolCount ? Qt::Key_Up : Qt::Key_Down);
        QVERIFY(list->currentIndex() != before);
        // The refusal line appears at once when the list changes, with no check pressed.
        QCOMPARE(f.Ausgabe->text(),
                 utf8(editionNamed(edition).texts.cardRejected) + QStringLiteral("\r\n"));
        QCOMPARE(int(f.KeyCardValid), 0);
        break;
    }
    case 1:
        confirm(keyPath);
        // The loaded key shows in the lists, but the card gate stays closed until a check.
        f.Button[39]->click();
        QCOMPARE(listKeyBytes(f), reversedKeyBytes());
        QCOMPARE(int(f.KeyCardValid), 0);
        break;
    default:
        // The maintenance key needs no check: the acceptance lines appear and both flags become 1.
        f.Button[36]->click();
        QCOMPARE(f.Ausgabe->text(), acceptanceLines(editionNamed(edition)));
        QCOMPARE(int(f.KeyCardValid), 1);
        QCOMPARE(int(f.DiscsValid), 1);
        break;
    }
    QCOMPARE(f.Button[35]->isEnabled(), cipherButtons);
    QCOMPARE(f.Button[40]->isEnabled(), cipherButtons);
    QVERIFY(errors_.isEmpty());
}

// ---- key files

void PanelFilesTest::keyFileRoundTrip_data() {
    randomKeyIsAcceptedByCheck_data();
}

// Saves a drawn key, replaces it with the maintenance key and loads the file back. The load must
// restore lists and record but not the permutation, close the gates until a check, and leave
// positions and texts alone; the check then adopts the loaded key.
void PanelFilesTest::keyFileRoundTrip() {
    QFETCH(QString, edition);
    const Edition& ed = editionNamed(edition);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("drawn.key"));
    auto form = makeForm(edition);
    TForm1& f = *form;
    f.Button[42]->click();
    f.Button[38]->click();
    const QByteArray drawn = listKeyBytes(f);

    std::optional<DialogSeen> save;
    // Captures the save dialog's kind, filter and proposal while confirming the path.
    answer([&](const FileDialog& d) {
        save = DialogSeen{d.kind(), d.filter(), d.fileName()};
        return std::optional<QString>(path);
    });
    f.Button[37]->click();
    QVERIFY(save.has_value());
    QCOMPARE(save->kind, FileDialog::Kind::Save);
    QCOMPARE(save->fileName, keyFileDate());
    QCOMPARE(save->filter, utf8(ed.texts.keySaveFilter));
    QCOMPARE(f.LastFileName, path);
    // The file holds exactly the key bytes in list order.
    QCOMPARE(fileBytes(path), std::optional<QByteArray>(drawn));

    // The maintenance key changes the lists, so the reload is visible.
    f.Button[36]->click();
    QVERIFY(listKeyBytes(f) != drawn);
    // Taken after the maintenance key; the load must not touch the machine's permutation.
    const auto perm = f.machine.KeyCardPerm;
    const Places start{3, 1, 4, 1, 5};
    setPositions(f, start);
    const std::string inputText = f.InputText;

    std::optional<DialogSeen> load;
    answer([&](const FileDialog& d) {
        load = DialogSeen{d.kind(), d.filter(), d.fileName()};
        return std::optional<QString>(path);
    });
    f.Button[39]->click();
    QVERIFY(load.has_value());
    QCOMPARE(load->kind, FileDialog::Kind::Open);
    QCOMPARE(load->filter, utf8(ed.texts.keyLoadFilter));
    // German editions use different filters for loading and saving keys.
    if (isGerman(edition)) {
        QVERIFY(load->filter != save->filter);
    }
    // A name confirmed in a save dialog is not proposed by the open dialog, so the load proposes
    // nothing.
    QCOMPARE(load->fileName, QString());
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(listKeyBytes(f), drawn);
    QCOMPARE(recordBytes(f.machine.KeyRecord), drawn);
    QVERIFY(f.machine.KeyCardPerm == perm);
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());
    QVERIFY(positionsOf(f) == start);
    // The load closed the keyboard, so typing leaves the input unchanged.
    keyText(f, "AB");
    QCOMPARE(f.InputText, inputText);

    // The check resets positions to A, opens key saving and takes the permutation from the loaded
    // key.
    f.Button[38]->click();
    QCOMPARE(f.Ausgabe->text(), acceptanceLines(ed));
    QVERIFY(positionsOf(f) == kAllAtA);
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(f.Button[37]->isEnabled());
    for (int k = 1; k <= kSymbolCount; ++k) {
        QCOMPARE(int(f.machine.KeyCardPerm[k]), int(drawn.at(k - 1)));
    }
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::keyFileLoadsInEveryEdition_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Every ordered pair of different editions; for example four editions give 4×3 = 12 rows.
    for (const Edition& a : kEditions) {
        for (const Edition& b : kEditions) {
            if (&a != &b) {
                QTest::addRow("%s to %s", qPrintable(nameOf(a)), qPrintable(nameOf(b)))
                    << nameOf(a) << nameOf(b);
            }
        }
    }
}

// A key saved in one edition must load and pass the check in another, so the file layout is the
// same everywhere.
void PanelFilesTest::keyFileLoadsInEveryEdition() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared.key"));
    auto saver = makeForm(from);
    saver->Button[42]->click();
    saver->Button[38]->click();
    const QByteArray drawn = listKeyBytes(*saver);
    confirm(path);
    saver->Button[37]->click();

    auto loader = makeForm(to);
    confirm(path);
    loader->Button[39]->click();
    QCOMPARE(listKeyBytes(*loader), drawn);
    loader->Button[38]->click();
    QCOMPARE(loader->Ausgabe->text(), acceptanceLines(editionNamed(to)));
    QCOMPARE(recordBytes(loader->machine.KeyRecord), drawn);
    QVERIFY(errors_.isEmpty());
}

// The confirmed name must be used as given, with no extension added or replaced.
void PanelFilesTest::keySaveKeepsNameAsGiven_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("no extension") << QStringLiteral("mykey");
    QTest::newRow("text extension") << QStringLiteral("mykey.txt");
    QTest::newRow("key extension") << QStringLiteral("mykey.key");
}

// Right after start-up key saving is already enabled; the folder must hold only the given name,
// containing the list bytes.
void PanelFilesTest::keySaveKeepsNameAsGiven() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(nameOf(kEditions[0]));
    confirm(dir.filePath(name));
    form->Button[37]->click();
    QCOMPARE(entries(dir.path()), QStringList{name});
    QCOMPARE(fileBytes(dir.filePath(name)), std::optional<QByteArray>(listKeyBytes(*form)));
    QCOMPARE(form->LastFileName, dir.filePath(name));
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::keySaveOverExistingFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("old");
    QByteArray hundred;
    for (int i = 0; i < 100; ++i) {
        // One hundred bytes cycling through 0xA0 to 0xD1, content that differs from any key.
        hundred.append(static_cast<char>(0xA0 + i % 50));
    }
    QTest::newRow("new file") << false << QByteArray();
    QTest::newRow("100-byte file") << true << hundred;
    QTest::newRow("10-byte file") << true << QByteArray(10, '\x7f');
    QTest::newRow("empty file") << true << QByteArray();
}

// A key save overwrites only the first 36 bytes and keeps the rest, so the size is the larger of
// 36 and the old size: the 100-byte file stays 100 bytes with bytes 36 to 99 unchanged, and the
// 10-byte file grows to 36.
void PanelFilesTest::keySaveOverExistingFile() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, old);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("k.key"));
    if (exists) {
        QVERIFY(writeBytes(path, old));
    }
    auto form = makeForm(nameOf(kEditions[0]));
    const QByteArray key = listKeyBytes(*form);
    confirm(path);
    form->Button[37]->click();
    const std::optional<QByteArray> bytes = fileBytes(path);
    QVERIFY(bytes.has_value());
    QCOMPARE(bytes->size(), std::max<qsizetype>(36, old.size()));
    QCOMPARE(bytes->left(36), key);
    // For old files shorter than 36 bytes mid(36) is empty, so nothing may follow the key.
    QCOMPARE(bytes->mid(36), old.mid(36));
    QVERIFY(errors_.isEmpty());
}

// Only the 36-byte record is read; the extra 64 bytes must neither raise an error nor reach the
// lists.
void PanelFilesTest::keyLoadUsesFirst36Bytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.key"));
    // Bytes after the record would be out of range if they were read.
    QVERIFY(writeBytes(path, reversedKeyBytes() + QByteArray(64, '\xff')));
    auto form = makeForm(nameOf(kEditions[0]));
    confirm(path);
    form->Button[39]->click();
    QVERIFY(errors_.isEmpty());
    QCOMPARE(listKeyBytes(*form), reversedKeyBytes());
    QCOMPARE(recordBytes(form->machine.KeyRecord), reversedKeyBytes());
    form->Button[38]->click();
    QCOMPARE(int(form->KeyCardValid), 1);
    QCOMPARE(int(form->DiscsValid), 1);
}

void PanelFilesTest::keyLoadCancelled_data() {
    randomKeyIsAcceptedByCheck_data();
}

// Even a cancelled key load closes the gates: flags 0, check enabled, save disabled, keyboard
// closed. The lists, record and last file name stay as they were, and seen_ holds the earlier save
// and this load.
void PanelFilesTest::keyLoadCancelled() {
    QFETCH(QString, edition);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(edition);
    TForm1& f = *form;
    confirm(dir.filePath(QStringLiteral("saved.key")));
    f.Button[37]->click();
    keyText(f, "AB");
    const QByteArray lists = listKeyBytes(f);
    const QByteArray record = recordBytes(f.machine.KeyRecord);
    const QString lastName = f.LastFileName;
    const std::string inputText = f.InputText;
    // Snapshot taken after the save, leaving out the two buttons the load may change.
    const auto others = enabledStates(f, {f.Button[37], f.Button[38]});

    cancelDialog();
    f.Button[39]->click();

    QCOMPARE(seen_.size(), 2);
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());
    QVERIFY(enabledStates(f, {f.Button[37], f.Button[38]}) == others);
    QCOMPARE(listKeyBytes(f), lists);
    QCOMPARE(recordBytes(f.machine.KeyRecord), record);
    QCOMPARE(f.LastFileName, lastName);
    keyText(f, "CD");
    QCOMPARE(f.InputText, inputText);

    // The check accepts the unchanged key and opens saving again.
    f.Button[38]->click();
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(f.Button[37]->isEnabled());
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::keyLoadRefusesBadFile_data() {
    // kind picks what lies at the path; bytes is used only for kind 2; message is the start
    // expected of the error text.
    QTest::addColumn<int>("kind"); // 0 nothing there, 1 a folder, 2 a file of these bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Valid reversed keys with one byte changed: index 5 set to 32 and index 33 set to 5, both
    // expected to be refused as invalid.
    QByteArray cardByte = reversedKeyBytes();
    cardByte[5] = 32;
    QByteArray discByte = reversedKeyBytes();
    discByte[33] = 5;
    QTest::newRow("missing file") << 0 << QByteArray() << QStringLiteral("File not found");
    QTest::newRow("directory") << 1 << QByteArray() << QStringLiteral("Is a directory");
    // Files of 0, 10 and 35 bytes are all shorter than the 36-byte record and are expected to fail
    // the read.
    QTest::newRow("empty file") << 2 << QByteArray() << QStringLiteral("Read beyond end of file");
    QTest::newRow("10-byte file") << 2 << reversedKeyBytes().left(10)
                                  << QStringLiteral("Read beyond end of file");
    QTest::newRow("35-byte file") << 2 << reversedKeyBytes().left(35)
                                  << QStringLiteral("Read beyond end of file");
    QTest::newRow("key-card byte 32") << 2 << cardByte << QStringLiteral("Invalid key file");
    QTest::newRow("disc byte 5") << 2 << discByte << QStringLiteral("Invalid key file");
}

// A refused load shows one error and still records the file name. The lists and record stay
// untouched, yet both flags drop to 0 and both the check and key saving are disabled.
void PanelFilesTest::keyLoadRefusesBadFile() {
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bad.key"));
    if (kind == 1) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bad.key")));
    } else if (kind == 2) {
        QVERIFY(writeBytes(path, bytes));
    }
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    // A drawn and accepted key gives a known state to compare against after the failure.
    f.Button[42]->click();
    f.Button[38]->click();
    const QByteArray lists = listKeyBytes(f);
    const QByteArray record = recordBytes(f.machine.KeyRecord);

    confirm(path);
    f.Button[39]->click();

    verifyOneError(message);
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(listKeyBytes(f), lists);
    QCOMPARE(recordBytes(f.machine.KeyRecord), record);
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(!f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());

    // The maintenance key leads on from here.
    f.Button[36]->click();
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QCOMPARE(errors_.size(), 1);
}

void PanelFilesTest::keySaveFailure_data() {
    // Each kind picks one path from the paths array in the test.
    QTest::addColumn<int>("kind"); // 0 missing folder, 1 through a file, 2 a folder, 3 /dev/full
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << 0 << QStringLiteral("Path not found");
    QTest::newRow("path through a file") << 1 << QStringLiteral("Path not found");
    QTest::newRow("directory") << 2 << QStringLiteral("Is a directory");
    QTest::newRow("full disk") << 3 << QStringLiteral("Disk full");
}

// The folder holds a plain file "file" and a folder "folder". The path has a missing parent, runs
// through that file, names that folder, or is /dev/full, whose writes fail for lack of space. Each
// must give one error and change nothing but the last file name.
void PanelFilesTest::keySaveFailure() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), "plain"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QStringList before = entries(dir.path());
    const std::array<QString, 4> paths{
        dir.filePath(QStringLiteral("nodir/k.key")), dir.filePath(QStringLiteral("file/k.key")),
        dir.filePath(QStringLiteral("folder")), QStringLiteral("/dev/full")};
    const QString path = paths[static_cast<std::size_t>(kind)];
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    // Typing first gives the form texts and moved positions that the failure must keep.
    keyText(f, "AB");
    const QByteArray lists = listKeyBytes(f);
    const QByteArray record = recordBytes(f.machine.KeyRecord);
    const auto states = enabledStates(f);
    const QString output = f.Ausgabe->text();
    const Places positions = positionsOf(f);

    confirm(path);
    f.Button[37]->click();

    verifyOneError(message);
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(listKeyBytes(f), lists);
    QCOMPARE(recordBytes(f.machine.KeyRecord), record);
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(enabledStates(f) == states);
    QCOMPARE(f.Ausgabe->text(), output);
    QVERIFY(positionsOf(f) == positions);
    // No entry may be created, and the file that the second path runs through keeps its content.
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("file"))), std::optional<QByteArray>("plain"));
}

// Six dialogs in a row show that open dialogs propose the last name confirmed in an open dialog.
// Cipher save confirmations and cancelled dialogs do not change it: the third open proposes
// keyPath, and after textPath is confirmed both later opens propose textPath.
void PanelFilesTest::openDialogOffersLastConfirmedName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("k.key"));
    const QString textPath = dir.filePath(QStringLiteral("t.txt"));
    QVERIFY(writeBytes(keyPath, reversedKeyBytes()));
    QVERIFY(writeBytes(textPath, "HALLO"));
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    const QString cipherFilter = utf8(kEditions[0].texts.cipherTextFilter);

    cancelDialog();
    f.Button[40]->click();
    confirm(keyPath);
    f.Button[39]->click();
    // A confirmed save does not reach the open dialog.
    confirm(dir.filePath(QStringLiteral("out")));
    f.Button[35]->click();
    confirm(textPath);
    f.Button[40]->click();
    cancelDialog();
    f.Button[39]->click();
    cancelDialog();
    f.Button[40]->click();

    QCOMPARE(seen_.size(), 6);
    QCOMPARE(seen_[0].fileName, QString());
    QCOMPARE(seen_[0].filter, cipherFilter);
    QCOMPARE(seen_[1].fileName, QString());
    QCOMPARE(seen_[1].filter, utf8(kEditions[0].texts.keyLoadFilter));
    QCOMPARE(seen_[2].kind, FileDialog::Kind::Save);
    QCOMPARE(seen_[3].kind, FileDialog::Kind::Open);
    QCOMPARE(seen_[3].fileName, keyPath);
    QCOMPARE(seen_[3].filter, cipherFilter);
    QCOMPARE(seen_[4].fileName, textPath);
    QCOMPARE(seen_[5].fileName, textPath);
    QCOMPARE(f.LastFileName, textPath);
    // The cancelled dialogs leave the text loaded in the fourth dialog in place.
    QCOMPARE(f.Lade->text(), QStringLiteral("HALLO"));
    QVERIFY(errors_.isEmpty());
}

// ---- cipher texts

void PanelFilesTest::cipherSaveAfterStartUp_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QByteArray>("bytes");
    // The start-up output of each edition as it must be written to disk, byte by byte, one CP1252
    // byte per character.
    const QByteArray german("Schl\xfcsselkarte i.o !!\r\nSchl\xfcsselscheiben richtig\r\n");
    QTest::newRow("emulator-de-chained") << QStringLiteral("emulator-de-chained") << german;
    QTest::newRow("emulator-en-chained")
        << QStringLiteral("emulator-en-chained")
        << QByteArray("Cipher-Card o.k. !!\r\nCipher-Disc o.k.\r\n");
    QTest::newRow("emulator-de-interleaved") << QStringLiteral("emulator-de-interleaved") << german;
    QTest::newRow("emulator-en-interleaved")
        << QStringLiteral("emulator-en-interleaved")
        << QByteArray("Cipher-Card o.k !!\r\nCipher-Disc o.k. \r\n");
}

// A cancelled key save first leaves its proposal in the save dialog. Both cipher saves must still
// propose "ABCDE" with the cipher filter. The confirmed one writes "ABCDE.cif", while the last
// file name keeps the name without the extension.
void PanelFilesTest::cipherSaveAfterStartUp() {
    QFETCH(QString, edition);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(edition);
    TForm1& f = *form;
    // The key save leaves its proposal in the shared save dialog.
    cancelDialog();
    f.Button[37]->click();
    // The path is built from the proposed name, so the written file shows which proposal the
    // dialog made.
    answer(
        [&dir](const FileDialog& d) { return std::optional<QString>(dir.filePath(d.fileName())); });
    f.Button[35]->click();
    cancelDialog();
    f.Button[35]->click();

    QCOMPARE(seen_.size(), 3);
    for (int i : {1, 2}) {
        QCOMPARE(seen_[i].kind, FileDialog::Kind::Save);
        QCOMPARE(seen_[i].fileName, QStringLiteral("ABCDE"));
        QCOMPARE(seen_[i].filter, utf8(editionNamed(edition).texts.cipherTextFilter));
    }
    QCOMPARE(f.LastFileName, dir.filePath(QStringLiteral("ABCDE")));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("ABCDE.cif")});
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("ABCDE.cif"))),
             std::optional<QByteArray>(bytes));
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::cipherSaveNames_data() {
    QTest::addColumn<QString>("confirmed");
    QTest::addColumn<QString>("written");
    // ".cif" is always appended, even to a name that already ends in it.
    QTest::newRow("proposed name") << QStringLiteral("ABCDE") << QStringLiteral("ABCDE.cif");
    QTest::newRow("no extension") << QStringLiteral("x") << QStringLiteral("x.cif");
    QTest::newRow("ends in .cif") << QStringLiteral("x.cif") << QStringLiteral("x.cif.cif");
    QTest::newRow("ends in .txt") << QStringLiteral("x.txt") << QStringLiteral("x.txt.cif");
}

// The confirmed file is created beforehand and must keep "KEEP"; the output goes to the name with
// ".cif" added, and the last file name is the confirmed one.
void PanelFilesTest::cipherSaveNames() {
    QFETCH(QString, confirmed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file chosen in the list stays as it was.
    QVERIFY(writeBytes(dir.filePath(confirmed), "KEEP"));
    auto form = makeForm(nameOf(kEditions[0]));
    keyText(*form, "HALLO");
    confirm(dir.filePath(confirmed));
    form->Button[35]->click();
    QStringList expected{confirmed, written};
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
    QCOMPARE(fileBytes(dir.filePath(confirmed)), std::optional<QByteArray>("KEEP"));
    QCOMPARE(fileBytes(dir.filePath(written)),
             std::optional<QByteArray>(QByteArray::fromStdString(form->OutputText)));
    QCOMPARE(form->LastFileName, dir.filePath(confirmed));
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::cipherSaveEmptyOutput_data() {
    QTest::addColumn<bool>("byPanel");
    QTest::newRow("after the clearing panel") << true;
    QTest::newRow("after a one-character run") << false;
}

// Both clicking Panel1 and a one-character run leave the output empty; saving it must create an
// empty ".cif" file, not skip the write or fail.
void PanelFilesTest::cipherSaveEmptyOutput() {
    QFETCH(bool, byPanel);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(nameOf(kEditions[0]));
    keyText(*form, "AB");
    if (byPanel) {
        QTest::mouseClick(form->Panel1, Qt::LeftButton);
        QCOMPARE(form->Lade->text(), QString());
    } else {
        runAutomatic(*form, QStringLiteral("A"));
    }
    QCOMPARE(form->Ausgabe->text(), QString());
    confirm(dir.filePath(QStringLiteral("empty")));
    form->Button[35]->click();
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("empty.cif"))),
             std::optional<QByteArray>(QByteArray()));
    QVERIFY(errors_.isEmpty());
}

// Unlike a key save, a cipher save replaces the whole file: the 500 old bytes are gone and only
// the output remains.
void PanelFilesTest::cipherSaveReplacesFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("c.cif"));
    QVERIFY(writeBytes(path, QByteArray(500, 'Z')));
    auto form = makeForm(nameOf(kEditions[1]));
    keyText(*form, "HALLO");
    confirm(dir.filePath(QStringLiteral("c")));
    form->Button[35]->click();
    QCOMPARE(fileBytes(path),
             std::optional<QByteArray>(QByteArray::fromStdString(form->OutputText)));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("c.cif")});
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::cipherSaveFailureKeepsOldFile_data() {
    // Kinds 0 to 2 make the path unusable; kind 3 lets the write fail partway over an existing
    // file.
    QTest::addColumn<int>("kind"); // 0 missing folder, 1 through a file, 2 folder, 3 full disk
    QTest::newRow("missing folder") << 0;
    QTest::newRow("path through a file") << 1;
    QTest::newRow("directory at the name") << 2;
    QTest::newRow("full disk over an existing file") << 3;
}

// A failed cipher save shows one error and keeps the old folder entries, the file the path runs
// through, a folder at the name, or an existing file's content. The output text and all enabled
// states stay as they were.
void PanelFilesTest::cipherSaveFailureKeepsOldFile() {
    QFETCH(int, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old("OLD CIPHER TEXT 2345 ABCDE");
    QString confirmed = dir.filePath(QStringLiteral("c"));
    if (kind == 0) {
        confirmed = dir.filePath(QStringLiteral("nodir/c"));
    } else if (kind == 1) {
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), old));
        confirmed = dir.filePath(QStringLiteral("file/c"));
    } else if (kind == 2) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("c.cif")));
    } else {
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("c.cif")), old));
    }
    const QStringList before = entries(dir.path());
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    const QString output = f.Ausgabe->text();
    // The start-up output must be longer than the 16-byte limit used below, so the write fails
    // partway.
    QVERIFY(cp1252(output).size() > 16);
    const auto states = enabledStates(f);

    confirm(confirmed);
    if (kind == 3) {
        // The limit lives only for this click; it is restored before the file is read back and
        // before later tests.
        const FileSizeLimit limit(16);
        QVERIFY(limit.ok());
        f.Button[35]->click();
    } else {
        f.Button[35]->click();
    }

    QCOMPARE(errors_.size(), 1);
    QCOMPARE(errors_.front().caption, QStringLiteral("Morvek"));
    QVERIFY(errors_.front().text.endsWith(QLatin1Char('.')));
    QCOMPARE(f.LastFileName, confirmed);
    QCOMPARE(entries(dir.path()), before);
    if (kind == 1) {
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("file"))), std::optional<QByteArray>(old));
    } else if (kind == 2) {
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("c.cif"))).isDir());
    } else if (kind == 3) {
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("c.cif"))), std::optional<QByteArray>(old));
    }
    QCOMPARE(f.Ausgabe->text(), output);
    QVERIFY(enabledStates(f) == states);
}

// Line breaks become CRLF: "LF CR" gives two breaks, A\r\n\r\nB. A zero byte ends the text, and
// bytes above 127 are read as CP1252.
void PanelFilesTest::cipherLoadNormalises_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lone CR") << QByteArray("AB\rCD") << QStringLiteral("AB\r\nCD");
    QTest::newRow("lone LF") << QByteArray("AB\nCD") << QStringLiteral("AB\r\nCD");
    QTest::newRow("CR LF") << QByteArray("AB\r\nCD") << QStringLiteral("AB\r\nCD");
    QTest::newRow("LF CR") << QByteArray("A\n\rB") << QStringLiteral("A\r\n\r\nB");
    QTest::newRow("trailing CR") << QByteArray("AB\r") << QStringLiteral("AB\r\n");
    QTest::newRow("zero byte ends the text") << QByteArray("AB\0CD", 5) << QStringLiteral("AB");
    QTest::newRow("zero byte first") << QByteArray("\0AB", 3) << QString();
    QTest::newRow("bytes above 127")
        << QByteArray("\xe4\xf6\xfc\xdf\xc4 \x80\x9f\x84") << QString::fromUtf8("äöüßÄ €Ÿ„");
    QTest::newRow("empty file") << QByteArray() << QString();
}

// A cipher load fills only the load area: input, output, the form's input text and positions stay
// as they were, and one open dialog with the cipher filter appears.
void PanelFilesTest::cipherLoadNormalises() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QVERIFY(writeBytes(path, bytes));
    auto form = makeForm(nameOf(kEditions[2]));
    TForm1& f = *form;
    keyText(f, "AB");
    const QString input = f.Eingabe->text();
    const QString output = f.Ausgabe->text();
    const std::string inputText = f.InputText;
    const Places positions = positionsOf(f);

    confirm(path);
    f.Button[40]->click();

    QCOMPARE(seen_.size(), 1);
    QCOMPARE(seen_.front().kind, FileDialog::Kind::Open);
    QCOMPARE(seen_.front().filter, utf8(kEditions[2].texts.cipherTextFilter));
    QCOMPARE(f.Lade->text(), shown);
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(f.Eingabe->text(), input);
    QCOMPARE(f.Ausgabe->text(), output);
    QCOMPARE(f.InputText, inputText);
    QVERIFY(positionsOf(f) == positions);
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::cipherRoundTripByteForByte_data() {
    QTest::addColumn<QString>("edition");
    // content picks how the output is filled; for a keyed output the expected bytes come from the
    // form's own output text.
    QTest::addColumn<int>("content"); // 0 start-up, 1 keyed, 2 cleared, 3 typed by the operator
    QTest::addColumn<QByteArray>("bytes"); // empty for a keyed output
    for (const Edition& e : kEditions) {
        QTest::addRow("%s start-up lines", qPrintable(nameOf(e)))
            << nameOf(e) << 0 << cp1252(acceptanceLines(e));
    }
    QTest::newRow("keyed output") << nameOf(kEditions[0]) << 1 << QByteArray();
    QTest::newRow("cleared") << nameOf(kEditions[0]) << 2 << QByteArray();
    QTest::newRow("typed text") << nameOf(kEditions[0]) << 3
                                << QByteArray("Gr\xfc\xdf"
                                              "e\r\n\xc4\xd6 \x80 ?");
}

// The output is saved and loaded back, and the test's own CP1252 encoding of the loaded text must
// give the saved bytes again. Start-up lines, a keyed text, a cleared output and operator text are
// all covered.
void PanelFilesTest::cipherRoundTripByteForByte() {
    QFETCH(QString, edition);
    QFETCH(int, content);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(edition);
    TForm1& f = *form;
    if (content == 1) {
        // Ten typed characters give ten output bytes.
        keyText(f, "HALLO_2345");
        bytes = QByteArray::fromStdString(f.OutputText);
        QCOMPARE(bytes.size(), 10);
    } else if (content == 2) {
        QTest::mouseClick(f.Panel1, Qt::LeftButton);
    } else if (content == 3) {
        // A character that CP1252 lacks is written as "?".
        f.Ausgabe->replaceContent(QString::fromUtf8("Grüße\nÄÖ € Ж"));
    }
    confirm(dir.filePath(QStringLiteral("rt")));
    f.Button[35]->click();
    const QString file = dir.filePath(QStringLiteral("rt.cif"));
    QCOMPARE(fileBytes(file), std::optional<QByteArray>(bytes));
    confirm(file);
    f.Button[40]->click();
    QCOMPARE(cp1252(f.Lade->text()), bytes);
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::cipherLoadFailure_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing file") << false;
    QTest::newRow("directory") << true;
}

// A missing file or a folder at the name gives one error and leaves the load area as it was, shown
// with CRLF; the last file name still records the path.
void PanelFilesTest::cipherLoadFailure() {
    QFETCH(bool, folder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("gone.cif"));
    if (folder) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("gone.cif")));
    }
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    f.Lade->replaceContent(QStringLiteral("keep\nme"));
    const QString output = f.Ausgabe->text();
    const auto states = enabledStates(f);
    confirm(path);
    f.Button[40]->click();
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(errors_.front().caption, QStringLiteral("Morvek"));
    QVERIFY(errors_.front().text.endsWith(QLatin1Char('.')));
    QCOMPARE(f.Lade->text(), QStringLiteral("keep\r\nme"));
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(f.Ausgabe->text(), output);
    QVERIFY(enabledStates(f) == states);
}

void PanelFilesTest::fileHandlersKeepEnabledStates_data() {
    // Actions 0 to 2 save, 3 to 5 load, 6 to 8 run automatically; the middle action of each file
    // group cancels and the last fails.
    QTest::addColumn<int>("action");
    QTest::newRow("save") << 0;
    QTest::newRow("save cancelled") << 1;
    QTest::newRow("save failed") << 2;
    QTest::newRow("load") << 3;
    QTest::newRow("load cancelled") << 4;
    QTest::newRow("load failed") << 5;
    QTest::newRow("automatic") << 6;
    QTest::newRow("automatic, one character") << 7;
    QTest::newRow("automatic, gates closed") << 8;
}

// None of the file or automatic actions may change any enabled state; each file action opens
// exactly one dialog, and only the failed ones show an error.
void PanelFilesTest::fileHandlersKeepEnabledStates() {
    QFETCH(int, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("t.txt"));
    QVERIFY(writeBytes(text, "HALLO"));
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    // The random key closes the gates first, so the run in action 8 does nothing.
    if (action == 8) {
        f.Button[42]->click();
    }
    const auto states = enabledStates(f);
    switch (action) {
    case 0:
    case 1:
    case 2:
        if (action == 1) {
            cancelDialog();
        } else {
            // "no/c" lies in a folder that does not exist, so the save fails.
            confirm(dir.filePath(action == 0 ? QStringLiteral("c") : QStringLiteral("no/c")));
        }
        f.Button[35]->click();
        break;
    case 3:
    case 4:
    case 5:
        if (action == 4) {
            cancelDialog();
        } else {
            // "none" is never created, so the load fails.
            confirm(action == 3 ? text : dir.filePath(QStringLiteral("none")));
        }
        f.Button[40]->click();
        break;
    default:
        runAutomatic(f, action == 7 ? QStringLiteral("A") : QStringLiteral("HALLO"));
        break;
    }
    QCOMPARE(seen_.size(), action <= 5 ? 1 : 0);
    QCOMPARE(errors_.size(), action == 2 || action == 5 ? 1 : 0);
    QVERIFY(enabledStates(f) == states);
}

// ---- automatic processing

void PanelFilesTest::automaticInertWhileGateClosed_data() {
    // closer picks the action that closes the gates before the run.
    QTest::addColumn<int>("closer"); // 0 random key, 1 key load, 2 cancelled key load
    QTest::newRow("random key") << 0;
    QTest::newRow("key load") << 1;
    QTest::newRow("cancelled key load") << 2;
}

// While the gates are closed the automatic button stays enabled but does nothing: texts, load area
// and positions stay as they were. After an accepted check the run processes "HALLO" and replaces
// the earlier input "AB".
void PanelFilesTest::automaticInertWhileGateClosed() {
    QFETCH(int, closer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("k.key"));
    QVERIFY(writeBytes(keyPath, reversedKeyBytes()));
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    keyText(f, "AB");
    f.Lade->replaceContent(QStringLiteral("HALLO"));
    if (closer == 0) {
        f.Button[42]->click();
    } else {
        if (closer == 1) {
            confirm(keyPath);
        } else {
            cancelDialog();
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
    QVERIFY(errors_.isEmpty());

    // An accepted check opens it again.
    f.Button[38]->click();
    f.Button[41]->click();
    QCOMPARE(f.InputText, std::string("HALLO"));
}

void PanelFilesTest::automaticRoundTrip_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("deciphered");
    // keyed is how the input text must show the plain text: capitals, "_" for blanks, and both "y"
    // and "Y" as "Y". deciphered shows every Y symbol as "_".
    const QString plain = QStringLiteral("Treffpunkt morgen um neun Uhr am Kai 7 Boot y Y_ende");
    const QString keyed = QStringLiteral("TREFFPUNKT_MORGEN_UM_NEUN_UHR_AM_KAI_7_BOOT_Y_Y_ENDE");
    const QString deciphered =
        QStringLiteral("TREFFPUNKT_MORGEN_UM_NEUN_UHR_AM_KAI_7_BOOT_____ENDE");
    for (const char* e : {"emulator-de-chained", "emulator-de-interleaved"}) {
        QTest::newRow(e) << QString::fromLatin1(e) << plain << keyed << deciphered;
    }
}

// Loads a plain file, enciphers it from fixed positions, saves and reloads the cipher text, then
// deciphers from the same positions. The output may contain only symbol characters, and the
// positions must have moved.
void PanelFilesTest::automaticRoundTrip() {
    QFETCH(QString, edition);
    QFETCH(QString, plain);
    QFETCH(QString, keyed);
    QFETCH(QString, deciphered);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainPath = dir.filePath(QStringLiteral("plain.txt"));
    // The plain text is ASCII, so Latin-1 gives one byte per character.
    QVERIFY(writeBytes(plainPath, plain.toLatin1()));
    auto form = makeForm(edition);
    TForm1& f = *form;
    const Places start{3, 17, 0, 29, 11};
    setPositions(f, start);

    confirm(plainPath);
    f.Button[40]->click();
    QCOMPARE(f.Lade->text(), plain);
    f.Button[41]->click();
    QCOMPARE(QString::fromStdString(f.InputText), keyed);
    const QString cipher = QString::fromStdString(f.OutputText);
    QCOMPARE(cipher.size(), keyed.size());
    for (const QChar c : cipher) {
        QVERIFY2(symbolOfChar(c.toLatin1()) != 0, qPrintable(cipher));
    }
    QCOMPARE(f.Eingabe->text(), keyed);
    QCOMPARE(f.Ausgabe->text(), cipher);
    QVERIFY(positionsOf(f) != start);

    confirm(dir.filePath(QStringLiteral("secret")));
    f.Button[35]->click();
    // The save appended ".cif", so the load names the file with that extension.
    confirm(dir.filePath(QStringLiteral("secret.cif")));
    f.Button[40]->click();
    QCOMPARE(f.Lade->text(), cipher);

    // Deciphering must start from the positions enciphering started from.
    setPositions(f, start);
    decipherMode(f);
    f.Button[41]->click();
    QCOMPARE(QString::fromStdString(f.InputText), cipher);
    QCOMPARE(QString::fromStdString(f.OutputText), deciphered);
    QCOMPARE(f.Ausgabe->text(), deciphered);
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::automaticShortText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("one symbol") << QStringLiteral("A");
    QTest::newRow("one blank") << QStringLiteral(" ");
    QTest::newRow("one y") << QStringLiteral("y");
    QTest::newRow("empty") << QString();
}

// A run on fewer than two characters clears both texts, including the "AB" typed before, and
// processes nothing: positions stay and the load area keeps the text.
void PanelFilesTest::automaticShortText() {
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
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::automaticMatchesKeyboard_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    // keys is what an operator would type for the same text.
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
    // "y" and "Y" are recorded as "Y", "_" and blank as "_", yet all four must encipher like the Y
    // symbol typed on the keyboard.
    for (const auto& [c, keyed] : ys) {
        for (const bool decipher : {false, true}) {
            QTest::addRow("\"%s\" %s", c, decipher ? "deciphering" : "enciphering")
                << nameOf(kEditions[0]) << QString::fromLatin1(c) + QLatin1Char('A')
                << QByteArray("_A") << decipher << QString::fromLatin1(keyed);
        }
    }
}

// The same text run automatically and typed from the same positions and mode must give the same
// output, final positions and output display, and the positions must move.
void PanelFilesTest::automaticMatchesKeyboard() {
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
    QVERIFY(errors_.isEmpty());
}

void PanelFilesTest::automaticSecondRunContinues_data() {
    QTest::addColumn<QString>("edition");
    for (const char* e : {"emulator-de-chained", "emulator-de-interleaved"}) {
        QTest::newRow(e) << QString::fromLatin1(e);
    }
}

// A second press on the same load area continues from the positions the first run left: its output
// follows the first run's output exactly as in one run on the doubled text. The input and output
// show only the second run.
void PanelFilesTest::automaticSecondRunContinues() {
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

void PanelFilesTest::automaticSkipsNonSymbols_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    const QString de = nameOf(kEditions[0]);
    // Non-symbol characters are dropped and blanks kept; for example "Hallo, Welt!\nJa ä 10 x."
    // keeps "Hallo", a blank, "elt", "a" and three blanks, giving "Hallo elta   ".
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

// A text with non-symbols must process exactly like its cleaned form; a non-empty output for the
// clean text keeps the comparison from passing on two empty results.
void PanelFilesTest::automaticSkipsNonSymbols() {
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
    QVERIFY(errors_.isEmpty());
}

// Keys typed after a run append to its texts, matching one run of "ABCD " because "_" in this mode
// presses the space key; a later run starts both texts afresh.
void PanelFilesTest::keysAfterRunAppend() {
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

// Creates the application object the widgets need and runs every slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(PanelFilesTest)
#include "panel_files_test.moc"
