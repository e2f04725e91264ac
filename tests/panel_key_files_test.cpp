/*
 * Drives the panel form's key save and load buttons with scripted file-dialog answers, then checks
 * the bytes on disk, the form's key lists and record, its validity flags, button states and
 * reported errors. Each slot builds a form for an edition, scripts the next dialog answer through
 * the seams (confirm a path, cancel, or capture what the dialog offered), clicks a button and
 * compares the result. The seams are installed once for the run, reset before each slot and
 * checked after it for unused answers, so every scripted answer must be taken by a dialog in the
 * same slot. Failure rows expect exactly one error message, with everything else left as it was.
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
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace morvek;
using namespace morvek::fixture;
using morvek::platform::FileDialog;
using morvek::testing_support::KernelSetting;
using morvek::testing_support::SmallFileSystem;

// Key files: saving, loading, refusing.
class PanelKeyFilesTest : public QObject {
    Q_OBJECT

private slots:
    // Installed once for the whole run and removed in cleanupTestCase, so the form's dialogs and
    // error reports go through the seams in every slot.
    void initTestCase() { seams_.install(); }
    // Resetting before each slot matters because counts such as dialogs.size() == 2 in
    // keyLoadCancelled only hold if dialogs from earlier slots are gone.
    void init() { seams_.reset(); }
    // Fails the slot if a scripted dialog answer was never taken, which catches a button that did
    // not open the expected dialog.
    void cleanup() { seams_.verifyAllAnswered(); }
    void cleanupTestCase() { seams_.uninstall(); }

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

private:
    // Shared by all slots: it holds the scripted dialog answers plus the dialogs and error
    // messages recorded since the last reset.
    WindowSeams seams_;
};

// One row per edition, so the round trip runs in each edition.
void PanelKeyFilesTest::keyFileRoundTrip_data() {
    addEditionRows();
}

void PanelKeyFilesTest::keyFileRoundTrip() {
    QFETCH(QString, edition);
    const Edition& ed = editionNamed(edition);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("drawn.key"));
    auto form = makeForm(edition);
    TForm1& f = *form;
    // Button 42 then button 38 leave a drawn and accepted key in the lists; drawn holds those list
    // bytes for the later comparisons.
    f.Button[42]->click();
    f.Button[38]->click();
    const QByteArray drawn = listKeyBytes(f);

    std::optional<DialogSeen> save;
    // Records what the save dialog showed (kind, filter, proposed name) and answers with the temp
    // path, so both the dialog and the written file can be checked.
    seams_.answer([&](const FileDialog& d) {
        save = DialogSeen{d.kind(), d.filter(), d.fileName()};
        return std::optional<QString>(path);
    });
    f.Button[37]->click();
    QVERIFY(save.has_value());
    QCOMPARE(save->kind, FileDialog::Kind::Save);
    // The save dialog proposes keyFileDate() as its name, not the last file name.
    QCOMPARE(save->fileName, keyFileDate());
    QCOMPARE(save->filter, utf8(expectedOf(ed.deliverable).texts.keySaveFilter));
    QCOMPARE(f.LastFileName, path);
    // The file holds exactly the list bytes; fileBytes yields nothing if the file is missing.
    QCOMPARE(fileBytes(path), std::optional<QByteArray>(drawn));

    f.Button[36]->click();
    QVERIFY(listKeyBytes(f) != drawn);
    // Permutation, wheel positions and input text are saved here to prove that loading a file
    // changes none of them.
    const auto perm = f.machine.KeyCardPerm;
    const Places start{3, 1, 4, 1, 5};
    setPositions(f, start);
    const std::string inputText = f.InputText;

    std::optional<DialogSeen> load;
    seams_.answer([&](const FileDialog& d) {
        load = DialogSeen{d.kind(), d.filter(), d.fileName()};
        return std::optional<QString>(path);
    });
    f.Button[39]->click();
    QVERIFY(load.has_value());
    QCOMPARE(load->kind, FileDialog::Kind::Open);
    QCOMPARE(load->filter, utf8(expectedOf(ed.deliverable).texts.keyLoadFilter));
    // Only the German edition is checked for separate load and save filters.
    if (isGerman(edition)) {
        QVERIFY(load->filter != save->filter);
    }
    // The open dialog offers no name, even though LastFileName already holds the saved path.
    QCOMPARE(load->fileName, QString());
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(listKeyBytes(f), drawn);
    QCOMPARE(recordBytes(f.machine.KeyRecord), drawn);
    // Loading fills the lists and the key record but leaves KeyCardPerm untouched; both validity
    // flags drop to 0 until the key is accepted with button 38.
    QVERIFY(f.machine.KeyCardPerm == perm);
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());
    QVERIFY(positionsOf(f) == start);
    // While the key is not accepted, typed letters leave InputText unchanged.
    keyText(f, "AB");
    QCOMPARE(f.InputText, inputText);

    // Accepting writes the acceptance lines, puts every position at A and sets the flags again.
    f.Button[38]->click();
    QCOMPARE(f.Ausgabe->text(), acceptanceLines(ed));
    QVERIFY(positionsOf(f) == kAllAtA);
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(f.Button[37]->isEnabled());
    // KeyCardPerm is 1-based and the list bytes are 0-based: KeyCardPerm[1] must equal drawn[0],
    // and KeyCardPerm[kSymbolCount] must equal the last byte.
    for (int k = 1; k <= kSymbolCount; ++k) {
        QCOMPARE(int(f.machine.KeyCardPerm[k]), int(drawn.at(k - 1)));
    }
    QVERIFY(seams_.errors.isEmpty());
}

// One row per ordered pair of distinct editions; with three editions this gives 3 × 2 = 6 rows,
// and both directions of each pair are run.
void PanelKeyFilesTest::keyFileLoadsInEveryEdition_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    for (const Edition& a : kEditions) {
        for (const Edition& b : kEditions) {
            // Compares addresses, so an edition is skipped only against itself.
            if (&a != &b) {
                QTest::addRow("%s to %s", qPrintable(nameOf(a)), qPrintable(nameOf(b)))
                    << nameOf(a) << nameOf(b);
            }
        }
    }
}

// A key file saved by one edition must load, and be accepted, in another edition with the same
// bytes.
void PanelKeyFilesTest::keyFileLoadsInEveryEdition() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared.key"));
    auto saver = makeForm(from);
    saver->Button[42]->click();
    saver->Button[38]->click();
    const QByteArray drawn = listKeyBytes(*saver);
    seams_.confirm(path);
    saver->Button[37]->click();

    auto loader = makeForm(to);
    seams_.confirm(path);
    loader->Button[39]->click();
    QCOMPARE(listKeyBytes(*loader), drawn);
    loader->Button[38]->click();
    QCOMPARE(loader->Ausgabe->text(), acceptanceLines(editionNamed(to)));
    QCOMPARE(recordBytes(loader->machine.KeyRecord), drawn);
    QVERIFY(seams_.errors.isEmpty());
}

// Rows with no extension, a foreign extension and the key extension.
void PanelKeyFilesTest::keySaveKeepsNameAsGiven_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("no extension") << QStringLiteral("mykey");
    QTest::newRow("text extension") << QStringLiteral("mykey.txt");
    QTest::newRow("key extension") << QStringLiteral("mykey.key");
}

// The save writes to exactly the name it was given: the folder then holds that single entry, so no
// extension was added or swapped.
void PanelKeyFilesTest::keySaveKeepsNameAsGiven() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(nameOf(kEditions[0]));
    seams_.confirm(dir.filePath(name));
    form->Button[37]->click();
    QCOMPARE(entries(dir.path()), QStringList{name});
    QCOMPARE(fileBytes(dir.filePath(name)), std::optional<QByteArray>(listKeyBytes(*form)));
    QCOMPARE(form->LastFileName, dir.filePath(name));
    QVERIFY(seams_.errors.isEmpty());
}

// The 100-byte old content uses i % 50, so its bytes run from 0xA0 to 0xD1 and then repeat; the
// empty row exists on disk with no bytes.
void PanelKeyFilesTest::keySaveOverExistingFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("old");
    QByteArray hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.append(static_cast<char>(0xA0 + i % 50));
    }
    QTest::newRow("new file") << false << QByteArray();
    QTest::newRow("100-byte file") << true << hundred;
    QTest::newRow("10-byte file") << true << QByteArray(10, '\x7f');
    QTest::newRow("empty file") << true << QByteArray();
}

// Saving over a file replaces only its first 36 bytes and does not cut it short.
void PanelKeyFilesTest::keySaveOverExistingFile() {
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
    seams_.confirm(path);
    form->Button[37]->click();
    const std::optional<QByteArray> bytes = fileBytes(path);
    QVERIFY(bytes.has_value());
    // Expected size is max(36, old size): the 100-byte row stays 100 bytes with its last 64 old
    // bytes; the 10-byte, empty and new rows end at 36 bytes.
    QCOMPARE(bytes->size(), std::max<qsizetype>(36, old.size()));
    QCOMPARE(bytes->left(36), key);
    // For old content of 36 bytes or fewer, mid(36) is empty on both sides.
    QCOMPARE(bytes->mid(36), old.mid(36));
    QVERIFY(seams_.errors.isEmpty());
}

// A longer file loads from its first 36 bytes only; reversedKeyBytes() is taken as a valid key,
// since it is accepted at the end.
void PanelKeyFilesTest::keyLoadUsesFirst36Bytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.key"));
    // Bytes after the record would be out of range if they were read.
    QVERIFY(writeBytes(path, reversedKeyBytes() + QByteArray(64, '\xff')));
    auto form = makeForm(nameOf(kEditions[0]));
    seams_.confirm(path);
    form->Button[39]->click();
    QVERIFY(seams_.errors.isEmpty());
    QCOMPARE(listKeyBytes(*form), reversedKeyBytes());
    QCOMPARE(recordBytes(form->machine.KeyRecord), reversedKeyBytes());
    form->Button[38]->click();
    QCOMPARE(int(form->KeyCardValid), 1);
    QCOMPARE(int(form->DiscsValid), 1);
}

// One row per edition, so cancelling is checked in each edition.
void PanelKeyFilesTest::keyLoadCancelled_data() {
    addEditionRows();
}

void PanelKeyFilesTest::keyLoadCancelled() {
    QFETCH(QString, edition);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto form = makeForm(edition);
    TForm1& f = *form;
    // The key is saved first, so LastFileName is set before the cancelled load.
    seams_.confirm(dir.filePath(QStringLiteral("saved.key")));
    f.Button[37]->click();
    keyText(f, "AB");
    const QByteArray lists = listKeyBytes(f);
    const QByteArray record = recordBytes(f.machine.KeyRecord);
    const QString lastName = f.LastFileName;
    const std::string inputText = f.InputText;
    // Enabled states of the buttons other than 37 and 38, which must survive the cancel unchanged.
    const auto others = enabledStates(f, {f.Button[37], f.Button[38]});

    seams_.cancelDialog();
    f.Button[39]->click();

    // Two dialogs: the save and the cancelled open.
    QCOMPARE(seams_.dialogs.size(), 2);
    // A cancelled load still drops both flags to 0 and swaps the button states, while the lists,
    // record and LastFileName stay as they were.
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());
    QVERIFY(enabledStates(f, {f.Button[37], f.Button[38]}) == others);
    QCOMPARE(listKeyBytes(f), lists);
    QCOMPARE(recordBytes(f.machine.KeyRecord), record);
    QCOMPARE(f.LastFileName, lastName);
    // Typing still has no effect until the key is accepted again.
    keyText(f, "CD");
    QCOMPARE(f.InputText, inputText);

    // The unchanged lists can still be accepted, which restores both flags.
    f.Button[38]->click();
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(f.Button[37]->isEnabled());
    QVERIFY(seams_.errors.isEmpty());
}

void PanelKeyFilesTest::keyLoadRefusesBadFile_data() {
    // 0 nothing there, 1 a folder, 2 a file of these bytes, 3 a FIFO
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Each of these rows changes one byte of an otherwise valid key, once in the key-card part
    // (index 5) and once in the disc part (index 33), and both are refused.
    QByteArray cardByte = reversedKeyBytes();
    cardByte[5] = 32;
    QByteArray discByte = reversedKeyBytes();
    discByte[33] = 5;
    QTest::newRow("missing file") << 0 << QByteArray() << QStringLiteral("File not found");
    QTest::newRow("directory") << 1 << QByteArray() << QStringLiteral("Is a directory");
    QTest::newRow("FIFO") << 3 << QByteArray() << QStringLiteral("Not a regular file");
    // Files of 0, 10 and 35 bytes are all too short for the 36-byte record and give the same
    // message.
    QTest::newRow("empty file") << 2 << QByteArray() << QStringLiteral("Read beyond end of file");
    QTest::newRow("10-byte file") << 2 << reversedKeyBytes().left(10)
                                  << QStringLiteral("Read beyond end of file");
    QTest::newRow("35-byte file") << 2 << reversedKeyBytes().left(35)
                                  << QStringLiteral("Read beyond end of file");
    QTest::newRow("key-card byte 32") << 2 << cardByte << QStringLiteral("Invalid key file");
    QTest::newRow("disc byte 5") << 2 << discByte << QStringLiteral("Invalid key file");
}

void PanelKeyFilesTest::keyLoadRefusesBadFile() {
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bad.key"));
    // Builds the bad entry at path for the row's kind; kind 0 leaves the path absent.
    if (kind == 1) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bad.key")));
    } else if (kind == 2) {
        QVERIFY(writeBytes(path, bytes));
    } else if (kind == 3) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    // A key is drawn and accepted first, so it can be shown that a refused load keeps the lists
    // and the record.
    f.Button[42]->click();
    f.Button[38]->click();
    const QByteArray lists = listKeyBytes(f);
    const QByteArray record = recordBytes(f.machine.KeyRecord);

    seams_.confirm(path);
    f.Button[39]->click();

    // Exactly one error, carrying the row's message.
    seams_.verifyOneError(message);
    // LastFileName takes the chosen path even though the load was refused.
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(listKeyBytes(f), lists);
    QCOMPARE(recordBytes(f.machine.KeyRecord), record);
    // Unlike a cancel, a refused load disables button 38 as well as 37.
    QCOMPARE(int(f.KeyCardValid), 0);
    QCOMPARE(int(f.DiscsValid), 0);
    QVERIFY(!f.Button[38]->isEnabled());
    QVERIFY(!f.Button[37]->isEnabled());

    // The maintenance key leads on from here.
    f.Button[36]->click();
    // After button 36 both flags are set again, and no further error has been reported.
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QCOMPARE(seams_.errors.size(), 1);
}

void PanelKeyFilesTest::keySaveFailure_data() {
    // 0 missing folder, 1 through a file, 2 a folder, 3 a device, 4 a FIFO,
    // 5 a full disk; a write that fails: 6 under a new name, 7 over an
    // existing file; 8 another user's file in a sticky world-writable folder
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << 0 << QStringLiteral("Path not found");
    QTest::newRow("path through a file") << 1 << QStringLiteral("Path not found");
    QTest::newRow("directory") << 2 << QStringLiteral("Is a directory");
    QTest::newRow("device") << 3 << QStringLiteral("Not a regular file: /dev/full");
    QTest::newRow("FIFO") << 4 << QStringLiteral("Not a regular file");
    QTest::newRow("full disk") << 5 << QStringLiteral("Disk full");
    QTest::newRow("failed write, new name") << 6 << QStringLiteral("File too large");
    QTest::newRow("failed write, existing file") << 7 << QStringLiteral("File too large");
    QTest::newRow("planted file") << 8 << QStringLiteral("Access denied");
}

// Every row creates the plain file, the folder and the FIFO, so the folder listing taken before
// the save is the same for all kinds.
void PanelKeyFilesTest::keySaveFailure() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), "plain"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600) ==
            0);
    // The small file system is only needed for kind 5; if it cannot be mounted, that row is
    // skipped.
    const SmallFileSystem disk(64);
    if (kind == 5) {
        if (!disk.ok()) {
            QSKIP("no tmpfs can be mounted here (needs root)");
        }
        disk.fill();
    }
    // Used only by the kind 5 path.
    const QString fullDisk = QFile::decodeName(QByteArray::fromStdString(disk.path()));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString planted = shared + QStringLiteral("/010126.key");
    std::optional<KernelSetting> guard;
    // Kind 8 needs root to set fs/protected_regular to 2 and to plant a world-writable file owned
    // by user 1002 in a sticky world-writable folder; the save must still be refused with Access
    // denied and leave the file as it was.
    if (kind == 8) {
        guard.emplace("fs/protected_regular", "2");
        if (::geteuid() != 0 || !guard->ok()) {
            QSKIP("needs root to plant another user's file and set fs.protected_regular");
        }
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        QVERIFY(writeBytes(planted, "PLANTED"));
        QVERIFY(::chown(QFile::encodeName(planted).constData(), 1002, 1002) == 0);
        QVERIFY(::chmod(QFile::encodeName(planted).constData(), 0666) == 0);
    }
    const QStringList before = entries(dir.path());
    // Indexed by kind, in the order of the data comment; kind 3's message names its path,
    // /dev/full.
    const std::array<QString, 9> paths{dir.filePath(QStringLiteral("nodir/k.key")),
                                       dir.filePath(QStringLiteral("file/k.key")),
                                       dir.filePath(QStringLiteral("folder")),
                                       QStringLiteral("/dev/full"),
                                       dir.filePath(QStringLiteral("fifo")),
                                       fullDisk + QStringLiteral("/k.key"),
                                       dir.filePath(QStringLiteral("new.key")),
                                       dir.filePath(QStringLiteral("file")),
                                       planted};
    const QString path = paths[static_cast<std::size_t>(kind)];
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    keyText(f, "AB");
    const QByteArray lists = listKeyBytes(f);
    const QByteArray record = recordBytes(f.machine.KeyRecord);
    const auto states = enabledStates(f);
    const QString output = f.Ausgabe->text();
    const Places positions = positionsOf(f);

    seams_.confirm(path);
    if (kind == 6 || kind == 7) {
        // Every write fails; a file that the save made is removed again.
        const FileSizeLimit limit(0);
        // The limit must be in force before the click, so the save's writes fail while it lasts.
        QVERIFY(limit.ok());
        f.Button[37]->click();
    } else {
        f.Button[37]->click();
    }

    // A failed save changes nothing but LastFileName: the key stays accepted, the buttons, output
    // and positions are unchanged, and the folder holds the same entries, so a file created by the
    // failed save is gone again.
    seams_.verifyOneError(message);
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(listKeyBytes(f), lists);
    QCOMPARE(recordBytes(f.machine.KeyRecord), record);
    QCOMPARE(int(f.KeyCardValid), 1);
    QCOMPARE(int(f.DiscsValid), 1);
    QVERIFY(enabledStates(f) == states);
    QCOMPARE(f.Ausgabe->text(), output);
    QVERIFY(positionsOf(f) == positions);
    QCOMPARE(entries(dir.path()), before);
    // For kind 7 the existing file keeps its old content after the failed write.
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("file"))), std::optional<QByteArray>("plain"));
    if (kind == 5) {
        // The full disk is left without a partial k.key.
        QVERIFY(!QFileInfo::exists(path));
    }
    if (kind == 8) {
        // The planted file keeps its content, and no second file appears beside it.
        QCOMPARE(fileBytes(planted), std::optional<QByteArray>("PLANTED"));
        QCOMPARE(entries(shared), QStringList{QStringLiteral("010126.key")});
    }
}

// The open dialogs (39 for keys, 40 for cipher text) offer the last name confirmed in an open
// dialog. Cancels and confirmed saves do not change it: dialogs 0 and 1 offer nothing, dialog 3
// offers keyPath rather than out, and dialogs 4 and 5 offer textPath.
void PanelKeyFilesTest::openDialogOffersLastConfirmedName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("k.key"));
    const QString textPath = dir.filePath(QStringLiteral("t.txt"));
    QVERIFY(writeBytes(keyPath, reversedKeyBytes()));
    QVERIFY(writeBytes(textPath, "HALLO"));
    auto form = makeForm(nameOf(kEditions[0]));
    TForm1& f = *form;
    const QString cipherFilter = utf8(expected::kEditions[0].texts.cipherTextFilter);

    seams_.cancelDialog();
    f.Button[40]->click();
    seams_.confirm(keyPath);
    f.Button[39]->click();
    // A confirmed save does not reach the open dialog.
    seams_.confirm(dir.filePath(QStringLiteral("out")));
    f.Button[35]->click();
    seams_.confirm(textPath);
    f.Button[40]->click();
    seams_.cancelDialog();
    f.Button[39]->click();
    seams_.cancelDialog();
    f.Button[40]->click();

    QCOMPARE(seams_.dialogs.size(), 6);
    QCOMPARE(seams_.dialogs[0].fileName, QString());
    QCOMPARE(seams_.dialogs[0].filter, cipherFilter);
    QCOMPARE(seams_.dialogs[1].fileName, QString());
    QCOMPARE(seams_.dialogs[1].filter, utf8(expected::kEditions[0].texts.keyLoadFilter));
    QCOMPARE(seams_.dialogs[2].kind, FileDialog::Kind::Save);
    QCOMPARE(seams_.dialogs[3].kind, FileDialog::Kind::Open);
    QCOMPARE(seams_.dialogs[3].fileName, keyPath);
    QCOMPARE(seams_.dialogs[3].filter, cipherFilter);
    QCOMPARE(seams_.dialogs[4].fileName, textPath);
    QCOMPARE(seams_.dialogs[5].fileName, textPath);
    QCOMPARE(f.LastFileName, textPath);
    // The confirmed text open put the file's content into Lade.
    QCOMPARE(f.Lade->text(), QStringLiteral("HALLO"));
    QVERIFY(seams_.errors.isEmpty());
}

// Creates the Qt application and runs every private slot in declaration order.
QTEST_MAIN(PanelKeyFilesTest)
#include "panel_key_files_test.moc"
