/*
 * Tests TForm1's cipher-text save (Button 35) and load (Button 40) against real files in temporary
 * directories, with WindowSeams standing in for the file dialogs and the error box. Each test
 * queues a dialog answer (a confirmed path or a cancel) before it clicks, then checks the recorded
 * dialogs and errors, the files on disk and the form's fields. A save appends ".cif" to the
 * confirmed name and writes CP1252 bytes. A failed save must leave the folder listing, any old
 * file, the output window and the enabled states as they were. A load normalises line ends, stops
 * at a zero byte and refuses non-regular files or anything above kLoadedTextCap, keeping the load
 * window on failure.
 */
#include "panel/keyboard.h"
#include "panel/tform1.h"
#include "platform/file_dialog.h"
#include "tests/allocation_may_fail.h"
#include "tests/file_system_helpers.h"
#include "tests/unprivileged.h"
#include "tests/window_fixture.h"
#include "texts/text_file.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace morvek;
using namespace morvek::fixture;
using morvek::platform::FileDialog;

using morvek::testing_support::KernelSetting;
using morvek::testing_support::Unprivileged;

// Cipher-text files: saving and loading.
class PanelCipherFilesTest : public QObject {
    Q_OBJECT

private slots:
    // The seams are installed once for the whole run and removed in cleanupTestCase, so every test
    // below clicks against the same installed doubles.
    void initTestCase() { seams_.install(); }
    // Resetting before each test keeps dialogs and errors from an earlier row out of the counts
    // that later tests compare exactly.
    void init() { seams_.reset(); }
    // Runs after every row, including skipped ones, which is why the skipping branches reset the
    // seams before calling QSKIP.
    void cleanup() { seams_.verifyAllAnswered(); }
    void cleanupTestCase() { seams_.uninstall(); }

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
    void cipherLoadUpToTheCap_data();
    void cipherLoadUpToTheCap();
    void cipherLoadOutOfMemoryKeepsWindow();
    void pasteIntoLoadWindowUpToTheCap_data();
    void pasteIntoLoadWindowUpToTheCap();
    void cipherSaveRefused_data();
    void cipherSaveRefused();
    void cipherSaveWhereFolderTakesNoNewFile_data();
    void cipherSaveWhereFolderTakesNoNewFile();
    void fileHandlersKeepEnabledStates_data();
    void fileHandlersKeepEnabledStates();

private:
    // Records each dialog shown (kind, proposed fileName, filter) and each error box (caption,
    // text), and hands out the answers queued with confirm, answer or cancelDialog in the order
    // the dialogs open.
    WindowSeams seams_;
};

// One row per edition. Both German editions expect the same bytes, while the two English editions
// differ only in a period and a trailing space, so each edition's start-up output is pinned byte
// for byte.
void PanelCipherFilesTest::cipherSaveAfterStartUp_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QByteArray>("bytes");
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

// Saves the start-up output without keying anything. Three dialogs open in order: the key save
// (index 0, cancelled), an accepted cipher save (index 1) and a cancelled cipher save (index 2).
void PanelCipherFilesTest::cipherSaveAfterStartUp() {
    QFETCH(QString, edition);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(edition);
    TForm1& f = *form;
    // The key save leaves its proposal in the shared save dialog.
    seams_.cancelDialog();
    f.Button[37]->click();
    // The answer joins the temporary folder with whatever name the dialog proposes, so the file is
    // saved under the proposed name unchanged.
    seams_.answer(
        [&dir](const FileDialog& d) { return std::optional<QString>(dir.filePath(d.fileName())); });
    f.Button[35]->click();
    seams_.cancelDialog();
    f.Button[35]->click();

    // Only dialogs 1 and 2 are checked. Both must propose ABCDE with the cipher-text filter even
    // though the cancelled key save used the shared dialog first.
    QCOMPARE(seams_.dialogs.size(), 3);
    for (int i : {1, 2}) {
        QCOMPARE(seams_.dialogs[i].kind, FileDialog::Kind::Save);
        QCOMPARE(seams_.dialogs[i].fileName, QStringLiteral("ABCDE"));
        QCOMPARE(seams_.dialogs[i].filter, utf8(expectedOf(edition).texts.cipherTextFilter));
    }
    // LastFileName keeps the confirmed path without ".cif". The cancelled third save neither
    // changes it nor adds a file, so exactly one entry remains.
    QCOMPARE(f.LastFileName, dir.filePath(QStringLiteral("ABCDE")));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("ABCDE.cif")});
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("ABCDE.cif"))),
             std::optional<QByteArray>(bytes));
    QVERIFY(seams_.errors.isEmpty());
}

// The extension is always appended, even to a name that already ends in ".cif" or in another
// extension. For example, "x.cif" becomes "x.cif.cif".
void PanelCipherFilesTest::cipherSaveNames_data() {
    QTest::addColumn<QString>("confirmed");
    QTest::addColumn<QString>("written");
    QTest::newRow("proposed name") << QStringLiteral("ABCDE") << QStringLiteral("ABCDE.cif");
    QTest::newRow("no extension") << QStringLiteral("x") << QStringLiteral("x.cif");
    QTest::newRow("ends in .cif") << QStringLiteral("x.cif") << QStringLiteral("x.cif.cif");
    QTest::newRow("ends in .txt") << QStringLiteral("x.txt") << QStringLiteral("x.txt.cif");
}

void PanelCipherFilesTest::cipherSaveNames() {
    QFETCH(QString, confirmed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file chosen in the list stays as it was.
    QVERIFY(writeBytes(dir.filePath(confirmed), "KEEP"));
    auto form = makeForm(nameOf(kEditions[0]));
    keyText(*form, "HALLO");
    seams_.confirm(dir.filePath(confirmed));
    form->Button[35]->click();
    // Both the untouched file and the written one are expected, sorted before they are compared
    // with the listing.
    QStringList expected{confirmed, written};
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
    QCOMPARE(fileBytes(dir.filePath(confirmed)), std::optional<QByteArray>("KEEP"));
    QCOMPARE(fileBytes(dir.filePath(written)),
             std::optional<QByteArray>(QByteArray::fromStdString(form->OutputText)));
    // LastFileName is the name confirmed in the dialog, not the name written to disk.
    QCOMPARE(form->LastFileName, dir.filePath(confirmed));
    QVERIFY(seams_.errors.isEmpty());
}

// There are two routes to an empty output window: the clearing panel, which also empties the load
// window, and an automatic run over a single character.
void PanelCipherFilesTest::cipherSaveEmptyOutput_data() {
    QTest::addColumn<bool>("byPanel");
    QTest::newRow("after the clearing panel") << true;
    QTest::newRow("after a one-character run") << false;
}

void PanelCipherFilesTest::cipherSaveEmptyOutput() {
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
    seams_.confirm(dir.filePath(QStringLiteral("empty")));
    form->Button[35]->click();
    // An empty output still creates the file, with zero bytes, and shows no error.
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("empty.cif"))),
             std::optional<QByteArray>(QByteArray()));
    QVERIFY(seams_.errors.isEmpty());
}

// A 500-byte file is overwritten by a much shorter output. The file must hold exactly the new
// bytes, with no tail left from the old content and no extra entry left in the folder.
void PanelCipherFilesTest::cipherSaveReplacesFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("c.cif"));
    QVERIFY(writeBytes(path, QByteArray(500, 'Z')));
    auto form = makeForm(nameOf(kEditions[1]));
    keyText(*form, "HALLO");
    seams_.confirm(dir.filePath(QStringLiteral("c")));
    form->Button[35]->click();
    QCOMPARE(fileBytes(path),
             std::optional<QByteArray>(QByteArray::fromStdString(form->OutputText)));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("c.cif")});
    QVERIFY(seams_.errors.isEmpty());
}

void PanelCipherFilesTest::cipherSaveFailureKeepsOldFile_data() {
    QTest::addColumn<int>("kind"); // 0 missing folder, 1 through a file, 2 folder, 3 full disk
    QTest::newRow("missing folder") << 0;
    QTest::newRow("path through a file") << 1;
    QTest::newRow("directory at the name") << 2;
    QTest::newRow("full disk over an existing file") << 3;
}

// Each kind makes the write fail in a different way. Afterwards there must be exactly one error,
// titled "Morvek" and ending in a period, with nothing added or removed in the folder.
void PanelCipherFilesTest::cipherSaveFailureKeepsOldFile() {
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
        // A directory already takes the name the save would write, "c.cif".
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("c.cif")));
    } else {
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("c.cif")), old));
    }
    const QStringList before = entries(dir.path());
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    const QString output = f.Ausgabe->text();
    // The output must be longer than 16 bytes in CP1252 so that the 16-byte file size limit below
    // is actually hit.
    QVERIFY(cp1252(output).size() > 16);
    const auto states = enabledStates(f);

    seams_.confirm(confirmed);
    if (kind == 3) {
        // The limit lives only in this branch, so it is lifted again before the checks read any
        // files.
        const FileSizeLimit limit(16);
        QVERIFY(limit.ok());
        f.Button[35]->click();
    } else {
        f.Button[35]->click();
    }

    QCOMPARE(seams_.errors.size(), 1);
    QCOMPARE(seams_.errors.front().caption, QStringLiteral("Morvek"));
    QVERIFY(seams_.errors.front().text.endsWith(QLatin1Char('.')));
    // LastFileName takes the confirmed name even though the save failed.
    QCOMPARE(f.LastFileName, confirmed);
    QCOMPARE(entries(dir.path()), before);
    if (kind == 1) {
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("file"))), std::optional<QByteArray>(old));
    } else if (kind == 2) {
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("c.cif"))).isDir());
    } else if (kind == 3) {
        // With a full disk, the old file must still hold its old bytes, so the save must not
        // shorten the existing file before the new bytes are written.
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("c.cif"))), std::optional<QByteArray>(old));
    }
    QCOMPARE(f.Ausgabe->text(), output);
    // A failed save leaves the output text and every enabled state as they were.
    QVERIFY(enabledStates(f) == states);
}

// Each lone CR or LF becomes CR LF, while CR LF stays as it is. An LF followed by a CR counts as
// two line ends, so "A\n\rB" shows two line breaks. A zero byte ends the text. Bytes above 127 are
// read as CP1252.
void PanelCipherFilesTest::cipherLoadNormalises_data() {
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

// Loads a file named ".txt", so the load does not require the ".cif" extension. Only the load
// window and LastFileName may change: input, output, InputText and the positions are captured
// first and compared after.
void PanelCipherFilesTest::cipherLoadNormalises() {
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

    seams_.confirm(path);
    f.Button[40]->click();

    QCOMPARE(seams_.dialogs.size(), 1);
    QCOMPARE(seams_.dialogs.front().kind, FileDialog::Kind::Open);
    // The open dialog uses the same cipher-text filter as the save dialog of edition 2.
    QCOMPARE(seams_.dialogs.front().filter, utf8(expected::kEditions[2].texts.cipherTextFilter));
    QCOMPARE(f.Lade->text(), shown);
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(f.Eingabe->text(), input);
    QCOMPARE(f.Ausgabe->text(), output);
    QCOMPARE(f.InputText, inputText);
    QVERIFY(positionsOf(f) == positions);
    QVERIFY(seams_.errors.isEmpty());
}

// For the keyed row the expected bytes stay empty here and are taken from OutputText at run time.
// The cleared row expects an empty file.
void PanelCipherFilesTest::cipherRoundTripByteForByte_data() {
    QTest::addColumn<QString>("edition");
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

// Saves the chosen content, checks the file's bytes, then loads the same file and requires the
// load window, converted back to CP1252, to match those bytes exactly.
void PanelCipherFilesTest::cipherRoundTripByteForByte() {
    QFETCH(QString, edition);
    QFETCH(int, content);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(edition);
    TForm1& f = *form;
    if (content == 1) {
        keyText(f, "HALLO_2345");
        bytes = QByteArray::fromStdString(f.OutputText);
        // Ten keyed characters give ten output bytes.
        QCOMPARE(bytes.size(), 10);
    } else if (content == 2) {
        QTest::mouseClick(f.Panel1, Qt::LeftButton);
    } else if (content == 3) {
        // A character that CP1252 lacks is written as "?".
        f.Ausgabe->replaceContent(QString::fromUtf8("Grüße\nÄÖ € Ж"));
    }
    seams_.confirm(dir.filePath(QStringLiteral("rt")));
    f.Button[35]->click();
    const QString file = dir.filePath(QStringLiteral("rt.cif"));
    // rt.cif must hold exactly the expected bytes before the same file is loaded back.
    QCOMPARE(fileBytes(file), std::optional<QByteArray>(bytes));
    seams_.confirm(file);
    f.Button[40]->click();
    // Converting the load window back to CP1252 must give the same bytes the file holds, so
    // nothing is lost or changed on the way out and back.
    QCOMPARE(cp1252(f.Lade->text()), bytes);
    QVERIFY(seams_.errors.isEmpty());
}

// The message column holds only the start of the error text. The test appends the path and a
// period. Button 39 is checked for a missing file only, with the same message.
void PanelCipherFilesTest::cipherLoadFailure_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // the path follows
    QTest::addColumn<int>("button");      // 40 loads a text, 39 a key
    QTest::newRow("missing file") << "missing"
                                  << "File not found: " << 40;
    QTest::newRow("missing key file") << "missing"
                                      << "File not found: " << 39;
    QTest::newRow("directory") << "folder"
                               << "Is a directory: " << 40;
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file: " << 40;
    QTest::newRow("socket") << "socket"
                            << "Not a regular file: " << 40;
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "Not a regular file: " << 40;
    QTest::newRow("/dev/urandom") << "/dev/urandom"
                                  << "Not a regular file: " << 40;
    QTest::newRow("one byte above the cap") << "large"
                                            << "File larger than 1 MiB: " << 40;
}

// Refused at once with the error box; the load window stays as it was.
void PanelCipherFilesTest::cipherLoadFailure() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(int, button);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Kinds starting with "/" are used as absolute device paths. Every other kind names an entry
    // in the temporary folder, and "missing" is never created.
    const QString path = kind.startsWith(QLatin1Char('/')) ? kind : dir.filePath(kind);
    int socket = -1;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(kind));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("socket")) {
        // The socket descriptor stays open across the click and is closed right after, so the
        // socket entry exists while the load checks it.
        socket = testing_support::bindSocket(QFile::encodeName(path).toStdString());
        QVERIFY(socket >= 0);
    } else if (kind == QLatin1String("large")) {
        // The file is one byte over the cap.
        QVERIFY(writeBytes(path, QByteArray(qsizetype(kLoadedTextCap) + 1, 'A')));
    }
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    // The load window reads back the typed LF as CR LF.
    f.Lade->replaceContent(QStringLiteral("keep\nme"));
    // The form is shown and the load window grabbed as an image, so the check covers how the
    // window looks as well as its text.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QImage shown = f.Lade->grab().toImage();
    const QString output = f.Ausgabe->text();
    // The enabled states, taken with Buttons 37 and 38 passed in, are compared again after the
    // click.
    const auto states = enabledStates(f, {f.Button[37], f.Button[38]});
    seams_.confirm(path);
    f.Button[button]->click();
    if (socket >= 0) {
        ::close(socket);
    }
    seams_.verifyOneError(message + path + QLatin1Char('.'));
    QCOMPARE(f.Lade->text(), QStringLiteral("keep\r\nme"));
    QCOMPARE(f.Lade->grab().toImage(), shown);
    // As with saves, the refused path still becomes LastFileName.
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(f.Ausgabe->text(), output);
    QVERIFY(enabledStates(f, {f.Button[37], f.Button[38]}) == states);
}

void PanelCipherFilesTest::cipherLoadUpToTheCap_data() {
    QTest::addColumn<int>("lineLength"); // 0: one line
    QTest::newRow("one line") << 0;
    QTest::newRow("lines of 70") << 70;
}

// A file of exactly the cap loads whole, also as one line.
void PanelCipherFilesTest::cipherLoadUpToTheCap() {
    // The file is exactly the cap in size. With a line length, CR LF pairs are written over the A
    // bytes, so the size stays the same. With 70, the pairs sit at 70 and 71, 142 and 143, and so
    // on. The i + 1 bound keeps each pair inside the array.
    QFETCH(int, lineLength);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes(qsizetype(kLoadedTextCap), 'A');
    for (qsizetype i = lineLength; lineLength > 0 && i + 1 < bytes.size(); i += lineLength + 2) {
        bytes[i] = '\r';
        bytes[i + 1] = '\n';
    }
    const QString path = dir.filePath(QStringLiteral("cap.cif"));
    QVERIFY(writeBytes(path, bytes));
    auto form = makeForm(nameOf(kEditions[0]));
    seams_.confirm(path);
    form->Button[40]->click();
    QVERIFY(seams_.errors.isEmpty());
    // Every byte is ASCII and every CR already has its LF, so loading adds nothing and toLatin1
    // gives back the file unchanged.
    QCOMPARE(form->Lade->text().toLatin1(), bytes);
}

// Too little memory for the new text leaves the old one in place.
void PanelCipherFilesTest::cipherLoadOutOfMemoryKeepsWindow() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cap.cif"));
    QVERIFY(writeBytes(path, QByteArray(qsizetype(kLoadedTextCap), 'A')));
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    f.Lade->replaceContent(QStringLiteral("keep\nme"));
    // The address space limit below is measured from what the process uses just before the click.
    const rlim_t inUse = addressSpaceInUse();
    QVERIFY(inUse > 0);
    seams_.confirm(path);
    {
        // Room for the file's bytes, not for the window's text of them.
        const AddressSpaceLimit limit(inUse + 12 * kLoadedTextCap);
        QVERIFY(limit.ok());
        f.Button[40]->click();
    }
    // The earlier text survives and one "Out of memory" error names the path.
    QCOMPARE(f.Lade->text(), QStringLiteral("keep\r\nme"));
    seams_.verifyOneError(QStringLiteral("Out of memory: ") + path + QLatin1Char('.'));
}

// The cap applies to the text the window would hold after the paste. The first two rows start from
// the cleared window. The next two keep the window's 7-character first line, so cap − 7 characters
// exactly reach the cap and cap − 6 go one over.
void PanelCipherFilesTest::pasteIntoLoadWindowUpToTheCap_data() {
    const qsizetype cap = qsizetype(kLoadedTextCap);
    const QString first = QStringLiteral("Lade:\r\n"); // what the window starts with
    QTest::addColumn<bool>("cleared");                 // by the clearing panel first
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("taken");
    QTest::newRow("the cap, one line") << true << QString(cap, QLatin1Char('A')) << true;
    QTest::newRow("one above the cap") << true << QString(cap + 1, QLatin1Char('A')) << false;
    QTest::newRow("up to the cap with the window's line")
        << false << QString(cap - first.size(), QLatin1Char('A')) << true;
    QTest::newRow("one above the cap with the window's line")
        << false << QString(cap - first.size() + 1, QLatin1Char('A')) << false;
    // Each lone LF becomes CR LF, as in a loaded file.
    QTest::newRow("line ends counted as CR LF")
        << true << QStringLiteral("A\n").repeated(cap / 3 + 1) << false;
}

// A paste into the load window is held to the cap of a load, counted on the
// text it would leave there; beyond it the error box comes and the window
// keeps its text.
void PanelCipherFilesTest::pasteIntoLoadWindowUpToTheCap() {
    // Moves the cursor to the end and pastes with Ctrl+V, then lets pending events run so the
    // paste is handled before the checks.
    QFETCH(bool, cleared);
    QFETCH(QString, pasted);
    QFETCH(bool, taken);
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    if (cleared) {
        // Here the clearing handler is called directly rather than through a mouse click.
        f.Panel1Click();
    }
    const QString before = f.Lade->text();
    f.Lade->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(f.Lade, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    if (taken) {
        QVERIFY(seams_.errors.isEmpty());
        QCOMPARE(f.Lade->text(), before + pasted);
        // An accepted paste also leaves the window wrapping anywhere.
        QCOMPARE(f.Lade->wordWrapMode(), QTextOption::WrapAnywhere);
    } else {
        QCOMPARE(f.Lade->text(), before);
        seams_.verifyOneError(QStringLiteral("Text larger than 1 MiB."));
    }
}

// The message column gives only the start of the error. The test appends ": ", the file's path and
// a period.
void PanelCipherFilesTest::cipherSaveRefused_data() {
    // 0 a FIFO, 1 a link to a device, 2 another user's link in a sticky
    // world-writable folder, 3 one's own write-protected file, 4 another
    // user's file in such a folder
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("FIFO") << 0 << QStringLiteral("Not a regular file");
    QTest::newRow("link to a device") << 1 << QStringLiteral("Not a regular file");
    QTest::newRow("planted link") << 2 << QStringLiteral("Access denied");
    QTest::newRow("write-protected file") << 3 << QStringLiteral("Access denied");
    QTest::newRow("planted file") << 4 << QStringLiteral("Access denied");
}

// Refused with the box, and nothing is written: not the FIFO, the device,
// the file a planted link names, nor a file one may not write.
void PanelCipherFilesTest::cipherSaveRefused() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    const bool root = ::geteuid() == 0;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder gets mode 0755 so it can be searched when the save runs as another
    // user.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QByteArray old("PRECIOUS TEXT");
    const QString precious = dir.filePath(QStringLiteral("precious"));
    QVERIFY(writeBytes(precious, old));
    QString folder = dir.path();
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/c.cif"));
    // The optional is declared at function scope, so a kernel setting made for kind 4 stays in
    // force until the test ends.
    std::optional<KernelSetting> guard;
    if (kind == 0) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == 1) {
        // Root gets a null device of its own: a save that went wrong could
        // replace the system's.
        QByteArray device("/dev/null");
        if (root) {
            device = QFile::encodeName(dir.filePath(QStringLiteral("null")));
            QVERIFY(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        }
        QVERIFY(::symlink(device.constData(), name.constData()) == 0);
    } else if (kind == 2) {
        int protection = 0;
        // If the setting cannot be read, protection stays 0 and the row is skipped.
        std::ifstream("/proc/sys/fs/protected_symlinks") >> protection;
        if (protection != 1 || !root) {
            QSKIP("needs fs.protected_symlinks on and root to plant another user's link");
        }
        folder = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
        // The shared folder is sticky and world-writable, and the link in it belongs to another
        // owner, so the planted-link row depends on fs.protected_symlinks as the skip message
        // states.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        const QByteArray link = QFile::encodeName(folder + QStringLiteral("/c.cif"));
        QVERIFY(::symlink(QFile::encodeName(precious).constData(), link.constData()) == 0);
        QVERIFY(::lchown(link.constData(), 1002, 1002) == 0);
    } else if (kind == 4) {
        // Sets fs/protected_regular to "2" for the planted-file row. If that fails or the test is
        // not root, the row is skipped.
        guard.emplace("fs/protected_regular", "2");
        if (!root || !guard->ok()) {
            QSKIP("needs root to plant another user's file and set fs.protected_regular");
        }
        folder = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        const QByteArray planted = QFile::encodeName(folder + QStringLiteral("/c.cif"));
        QVERIFY(writeBytes(folder + QStringLiteral("/c.cif"), old));
        QVERIFY(::chown(planted.constData(), 1002, 1002) == 0);
        QVERIFY(::chmod(planted.constData(), 0666) == 0);
    } else {
        // The file is read-only, but its folder is made world-writable. That means the refusal
        // must come from the file's own protection, not from the folder, since a new entry could
        // be made there.
        QVERIFY(writeBytes(folder + QStringLiteral("/c.cif"), old));
        QVERIFY(::chmod(name.constData(), 0444) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        if (root) {
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        }
    }
    const QString file = folder + QStringLiteral("/c.cif");
    const QStringList before = entries(folder);
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    f.Ausgabe->replaceContent(QStringLiteral("NEW 2345"));
    seams_.confirm(folder + QStringLiteral("/c"));
    // For the write-protected file the click runs as an unprivileged user, so the permission bits
    // apply even when the test runs as root.
    if (kind == 3) {
        const Unprivileged user;
        if (!user.ok()) {
            // The queued confirm would never be used, so it is dropped before skipping to keep the
            // check in cleanup from failing.
            seams_.reset();
            QSKIP("root here cannot act as another user (seteuid refused)");
        }
        f.Button[35]->click();
    } else {
        f.Button[35]->click();
    }
    seams_.verifyOneError(message + QStringLiteral(": ") + file + QLatin1Char('.'));
    QCOMPARE(entries(folder), before);
    QCOMPARE(fileBytes(precious), std::optional<QByteArray>(old));
    // lstat does not follow links, so the checks see the FIFO or the link itself, not what it
    // points to.
    struct stat at {};
    QVERIFY(::lstat(QFile::encodeName(file).constData(), &at) == 0);
    if (kind == 0) {
        QVERIFY(S_ISFIFO(at.st_mode));
    } else if (kind == 1 || kind == 2) {
        QVERIFY(S_ISLNK(at.st_mode));
    } else {
        QCOMPARE(fileBytes(file), std::optional<QByteArray>(old));
    }
}

// The folder and its parent become read-only for everyone. An existing world-writable file can
// still be written in place, but no new entry can be made.
void PanelCipherFilesTest::cipherSaveWhereFolderTakesNoNewFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("writable file") << true;
    QTest::newRow("new name") << false;
}

// Written in place where the folder takes no file beside it; a new name
// there is refused and leaves nothing.
void PanelCipherFilesTest::cipherSaveWhereFolderTakesNoNewFile() {
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString file = folder + QStringLiteral("/c.cif");
    if (exists) {
        // The old text is longer than the new one, so the in-place write must also shorten the
        // file. Afterwards it must hold exactly "NEW 2345".
        writeFile(file, "OLD CIPHER TEXT, LONGER THAN THE NEW ONE 2345 ABCDE",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                      QFileDevice::WriteOther);
    }
    // Read and search only, for everyone.
    for (const QString& d : {dir.path(), folder}) {
        QVERIFY(::chmod(QFile::encodeName(d).constData(), 0555) == 0);
    }
    const QStringList before = entries(folder);
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    f.Ausgabe->replaceContent(QStringLiteral("NEW 2345"));
    seams_.confirm(folder + QStringLiteral("/c"));
    {
        // The click runs as an unprivileged user inside this block, so the folder's 0555 mode
        // actually applies.
        const Unprivileged user;
        if (!user.ok()) {
            seams_.reset();
            QSKIP("root here cannot act as another user (seteuid refused)");
        }
        f.Button[35]->click();
    }
    // Modes go back to 0700 so the listing can be read and the temporary folder can be removed.
    for (const QString& d : {dir.path(), folder}) {
        QVERIFY(::chmod(QFile::encodeName(d).constData(), 0700) == 0);
    }
    QCOMPARE(entries(folder), before);
    if (exists) {
        QCOMPARE(seams_.errors.size(), 0);
        QCOMPARE(fileBytes(file), std::optional<QByteArray>("NEW 2345"));
    } else {
        seams_.verifyOneError(QStringLiteral("Access denied: ") + file + QLatin1Char('.'));
    }
}

// Actions 0–2 save (done, cancelled, into a missing folder), 3–5 load (done, cancelled, a missing
// file), and 6–8 run the automatic mode, with 8 preceded by a click on Button 42.
void PanelCipherFilesTest::fileHandlersKeepEnabledStates_data() {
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

void PanelCipherFilesTest::fileHandlersKeepEnabledStates() {
    QFETCH(int, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("t.txt"));
    QVERIFY(writeBytes(text, "HALLO"));
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    if (action == 8) {
        // Button 42 is clicked before the states are recorded, so this row starts from the states
        // it leaves.
        f.Button[42]->click();
    }
    const auto states = enabledStates(f);
    switch (action) {
    case 0:
    case 1:
    case 2:
        if (action == 1) {
            seams_.cancelDialog();
        } else {
            // "no/c" lies in a folder that does not exist, so the save fails with an error.
            seams_.confirm(
                dir.filePath(action == 0 ? QStringLiteral("c") : QStringLiteral("no/c")));
        }
        f.Button[35]->click();
        break;
    case 3:
    case 4:
    case 5:
        if (action == 4) {
            seams_.cancelDialog();
        } else {
            seams_.confirm(action == 3 ? text : dir.filePath(QStringLiteral("none")));
        }
        f.Button[40]->click();
        break;
    default:
        runAutomatic(f, action == 7 ? QStringLiteral("A") : QStringLiteral("HALLO"));
        break;
    }
    // Each save or load opens exactly one dialog, even when it is cancelled. Automatic runs open
    // none.
    QCOMPARE(seams_.dialogs.size(), action <= 5 ? 1 : 0);
    // Only the failed save and the failed load raise an error, and neither may change any enabled
    // state.
    QCOMPARE(seams_.errors.size(), action == 2 || action == 5 ? 1 : 0);
    QVERIFY(enabledStates(f) == states);
}

// Generates main, which creates the application object and runs every private slot as a test.
QTEST_MAIN(PanelCipherFilesTest)
#include "panel_cipher_files_test.moc"
