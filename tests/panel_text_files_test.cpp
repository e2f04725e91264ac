// Loading and saving through the real window when the file is no ordinary
// one: FIFOs, devices, oversized files, folders that take no new file,
// a full disk, too little memory.

#include "editions/edition.h"
#include "panel/tform1.h"
#include "platform/error_box.h"
#include "platform/file_dialog.h"
#include "texts/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace morvek;
using morvek::platform::FileDialog;

namespace {

// User and group id that Unprivileged switches the effective ids to when the test runs as root.
constexpr uid_t kNobody = 65534;

// Each test builds its own window from the first entry of kEditions, so no state carries from one
// test to the next; the unique_ptr destroys it when the test function ends.
std::unique_ptr<TForm1> makeForm() {
    return std::make_unique<TForm1>(kEditions[0]);
}

// Returns nullopt when the file cannot be opened, so comparing with an expected optional also
// fails when the file is gone.
std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// True only if the file opened, was truncated and took every byte; a short write counts as
// failure.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Hidden and system entries are included and the list is sorted by name, so a listing taken before
// an action can be compared directly with one taken after it.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A socket file at `path`, bound and left open for the test's lifetime.
int bindSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The path must fit in sun_path with room left for its terminating zero, which the zeroed
    // address supplies; a longer path or a failed socket call gives -1.
    if (fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    // Binding is what creates the socket file at the path; the caller closes the returned
    // descriptor when the test ends.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Lowers a resource limit for a while; a file size limit also ignores the
// signal that would end the process.
class Limit {
public:
    // Only the soft limit is lowered; the hard limit stays as it was, which lets the destructor
    // raise the soft limit back again.
    Limit(int resource, rlim_t value) : resource_(resource) {
        getrlimit(resource_, &old_);
        // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the
        // signal ignored the write fails instead, so the program's own error path runs.
        if (resource_ == RLIMIT_FSIZE) {
            oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        }
        rlimit lowered = old_;
        lowered.rlim_cur = value;
        ok_ = setrlimit(resource_, &lowered) == 0;
    }
    // Puts back the limit saved by the constructor and, for a file size limit, the saved SIGXFSZ
    // handler.
    ~Limit() {
        setrlimit(resource_, &old_);
        if (resource_ == RLIMIT_FSIZE) {
            std::signal(SIGXFSZ, oldHandler_);
        }
    }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;
    // False when setrlimit refused the lowered value; each test checks it before relying on the
    // limit.
    bool ok() const { return ok_; }

private:
    int resource_;
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// Runs as an unprivileged user for a while, so that permission bits hold
// for root as well; does nothing for a user who is no root.
class Unprivileged {
public:
    // Group first: once the effective uid is no longer 0, the process may no longer change its
    // group.
    Unprivileged() {
        if (::geteuid() == 0) {
            switched_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
            // ok_ starts true, so a run that is not root reports success without switching; only a
            // root run whose switch failed reports false.
            ok_ = switched_;
        }
    }
    // Uid back to root first, because the unprivileged uid could not set the group; the results
    // are deliberately ignored.
    ~Unprivileged() {
        if (switched_) {
            [[maybe_unused]] const int u = ::seteuid(0);
            [[maybe_unused]] const int g = ::setegid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool ok() const { return ok_; }

private:
    // Whether the destructor must give back root's ids.
    bool switched_ = false;
    bool ok_ = true;
};

// Bytes of the process's address space in use, from /proc.
rlim_t addressSpaceInUse() {
    // Returns 0 when /proc cannot be read or has no VmSize line, and the caller treats 0 as
    // failure.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            // VmSize is given in kB, so a line "VmSize:   123456 kB" gives the first field 123456
            // times 1024 bytes.
            return static_cast<rlim_t>(line.mid(7).trimmed().split(' ').front().toULongLong()) *
                   1024;
        }
    }
    return 0;
}

} // namespace

// The file dialog and the error box are replaced by hooks: each dialog takes the next path queued
// by confirm, and each error text is collected in errors_ instead of being shown.
class PanelTextFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void loadRefused_data();
    void loadRefused();
    void loadUpToTheCap_data();
    void loadUpToTheCap();
    void loadOutOfMemoryKeepsWindow();
    void cipherSaveWhereFolderTakesNoNewFile_data();
    void cipherSaveWhereFolderTakesNoNewFile();
    void keySaveFailureRemovesOnlyItsOwnFile_data();
    void keySaveFailureRemovesOnlyItsOwnFile();

private:
    // Queues the answer for the next file dialog; answers are taken first in, first out.
    void confirm(const QString& path) { answers_.push_back(path); }
    // The load window's text before and after a load that must fail.
    void verifyRefusedLoad(TForm1& f, int button, const QString& path, const QString& message);

    std::deque<QString> answers_;
    // Dialogs that opened with nothing queued; cleanup requires zero.
    int unexpectedDialogs_ = 0;
    QStringList errors_;
};

void PanelTextFilesTest::initTestCase() {
    platform::setApplicationTitle(QStringLiteral("Morvek"));
    // Error texts are recorded rather than shown, so no modal box blocks the click and the tests
    // can compare the exact wording.
    platform::setErrorBoxHook([this](const QString&, const QString& text) { errors_ << text; });
    FileDialog::setTestAnswerer([this](const FileDialog&) -> std::optional<QString> {
        // A dialog with nothing queued gets no path and is counted, so cleanup fails the test.
        if (answers_.empty()) {
            ++unexpectedDialogs_;
            return std::nullopt;
        }
        QString next = answers_.front();
        answers_.pop_front();
        return next;
    });
}

// Every test starts with no queued answers, no counted dialogs and no errors.
void PanelTextFilesTest::init() {
    answers_.clear();
    unexpectedDialogs_ = 0;
    errors_.clear();
}

// Each test must open exactly as many dialogs as it queued answers, with none extra and none left
// over.
void PanelTextFilesTest::cleanup() {
    QCOMPARE(unexpectedDialogs_, 0);
    QVERIFY(answers_.empty());
}

void PanelTextFilesTest::cleanupTestCase() {
    // The hooks capture this object, so they are removed before it goes away.
    FileDialog::setTestAnswerer({});
    platform::setErrorBoxHook({});
}

void PanelTextFilesTest::verifyRefusedLoad(TForm1& f, int button, const QString& path,
                                           const QString& message) {
    // Text with a line break, so a load that replaced or changed it in any way fails the
    // comparison.
    const QString before = QStringLiteral("keep\r\nthis text");
    f.Lade->replaceContent(before);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Screenshot of the load window, compared after the click to show that nothing on screen
    // changed either.
    const QImage shown = f.Lade->grab().toImage();
    confirm(path);
    f.Button[button]->click();
    // Exactly one error box, with the message ended by a full stop.
    QCOMPARE(errors_, QStringList{message + QLatin1Char('.')});
    // The chosen path is still kept in LastFileName although the load failed.
    QCOMPARE(f.LastFileName, path);
    QCOMPARE(f.Lade->text(), before);
    QCOMPARE(f.Lade->grab().toImage(), shown);
}

void PanelTextFilesTest::loadRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // the path follows
    // Kinds starting with "/" are used as absolute paths; every other kind names an entry in the
    // test's temporary folder.
    QTest::addColumn<int>("button");      // 40 loads a text, 39 a key
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file: " << 40;
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "Not a regular file: " << 40;
    QTest::newRow("/dev/urandom") << "/dev/urandom"
                                  << "Not a regular file: " << 40;
    QTest::newRow("socket") << "socket"
                            << "Not a regular file: " << 40;
    QTest::newRow("folder") << "folder"
                            << "Is a directory: " << 40;
    // No entry is made for "missing", so the path points at nothing.
    QTest::newRow("missing file") << "missing"
                                  << "File not found: " << 40;
    QTest::newRow("missing key file") << "missing"
                                      << "File not found: " << 39;
    // One byte more than kLoadedTextCap, the smallest size that must be refused.
    QTest::newRow("one byte above the cap") << "large"
                                            << "File larger than 1 MiB: " << 40;
}

// Refused at once with the error box, the load window as it was.
void PanelTextFilesTest::loadRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(int, button);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = kind.startsWith(QLatin1Char('/')) ? kind : dir.filePath(kind);
    int socket = -1;
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("socket")) {
        // The socket stays bound until the end of the test, so the path is still a socket while
        // the load runs.
        socket = bindSocket(path);
        QVERIFY(socket >= 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(kind));
    } else if (kind == QLatin1String("large")) {
        QVERIFY(writeBytes(path, QByteArray(qsizetype(kLoadedTextCap) + 1, 'A')));
    }
    auto form = makeForm();
    // The expected message ends with the path, as in "File not found: <dir>/missing"; the helper
    // adds the full stop.
    verifyRefusedLoad(*form, button, path, message + path);
    if (socket >= 0) {
        ::close(socket);
    }
}

void PanelTextFilesTest::loadUpToTheCap_data() {
    QTest::addColumn<int>("lineLength"); // 0: one line
    QTest::newRow("one line") << 0;
    QTest::newRow("lines of 70") << 70;
}

// A file of exactly the cap loads whole, also as one line.
void PanelTextFilesTest::loadUpToTheCap() {
    QFETCH(int, lineLength);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Exactly kLoadedTextCap bytes, the largest size that must still load.
    QByteArray bytes(qsizetype(kLoadedTextCap), 'A');
    // Puts CR LF at every lineLength bytes of text: with 70, bytes 70 and 71 get CR LF, the next
    // pair 142 and 143, and so on, keeping the size at exactly the cap; the i + 1 bound stops a
    // pair from running past the end.
    for (qsizetype i = lineLength; lineLength > 0 && i + 1 < bytes.size(); i += lineLength + 2) {
        bytes[i] = '\r';
        bytes[i + 1] = '\n';
    }
    const QString path = dir.filePath(QStringLiteral("cap.cif"));
    QVERIFY(writeBytes(path, bytes));
    auto form = makeForm();
    confirm(path);
    form->Button[40]->click();
    QVERIFY(errors_.isEmpty());
    // Compared byte for byte, so the CR LF pairs must come through unchanged.
    QCOMPARE(form->Lade->text().toLatin1(), bytes);
}

// Too little memory for the new text leaves the old one in place.
void PanelTextFilesTest::loadOutOfMemoryKeepsWindow() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cap.cif"));
    QVERIFY(writeBytes(path, QByteArray(qsizetype(kLoadedTextCap), 'A')));
    auto form = makeForm();
    TForm1& f = *form;
    const QString before = QStringLiteral("keep\r\nthis text");
    f.Lade->replaceContent(before);
    // Measured just before the limit, so the limit sits at a known distance above what the process
    // already uses.
    const rlim_t inUse = addressSpaceInUse();
    QVERIFY(inUse > 0);
    confirm(path);
    {
        // Room for the file's bytes, not for the window's text of them.
        const Limit limit(RLIMIT_AS, inUse + 12 * kLoadedTextCap);
        QVERIFY(limit.ok());
        // The click runs inside the scope, so the limit holds during the load and is lifted again
        // before the checks allocate.
        f.Button[40]->click();
    }
    QCOMPARE(f.Lade->text(), before);
    // The old text stays and a single error names the path.
    QCOMPARE(errors_, QStringList{QStringLiteral("Out of memory: ") + path + QLatin1Char('.')});
}

void PanelTextFilesTest::cipherSaveWhereFolderTakesNoNewFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("writable file") << true;
    QTest::newRow("new name") << false;
}

// Written in place where the folder takes no file beside it; a new name
// there is refused and leaves nothing.
void PanelTextFilesTest::cipherSaveWhereFolderTakesNoNewFile() {
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString file = folder + QStringLiteral("/c.cif");
    if (exists) {
        QVERIFY(writeBytes(file, "OLD CIPHER TEXT, LONGER THAN THE NEW ONE 2345 ABCDE"));
        // Write permission for others too, so the file stays writable after Unprivileged switches
        // to another user.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther));
    }
    // Read and search only, for everyone.
    for (const QString& d : {dir.path(), folder}) {
        QVERIFY(::chmod(QFile::encodeName(d).constData(), 0555) == 0);
    }
    const QStringList before = entries(folder);
    auto form = makeForm();
    TForm1& f = *form;
    f.Ausgabe->replaceContent(QStringLiteral("NEW 2345"));
    // The answer has no extension, and the checks expect c.cif, so the save appends it.
    confirm(folder + QStringLiteral("/c"));
    {
        // As root the permission bits would not stop a new file, so the save runs as another user.
        const Unprivileged user;
        if (!user.ok()) {
            // The unused answer is dropped, or cleanup would fail after the skip.
            answers_.clear();
            QSKIP("root cannot take another user's rights here (no seteuid)");
        }
        f.Button[35]->click();
    }
    // Write permission comes back so QTemporaryDir can remove both folders.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    // No temporary or extra file was left in the folder.
    QCOMPARE(entries(folder), before);
    if (exists) {
        QCOMPARE(errors_, QStringList());
        // The old, longer text is gone entirely: the file holds exactly the new text.
        QCOMPARE(fileBytes(file), std::optional<QByteArray>("NEW 2345"));
    } else {
        QCOMPARE(errors_, QStringList{QStringLiteral("Access denied: ") + file + QLatin1Char('.')});
    }
}

void PanelTextFilesTest::keySaveFailureRemovesOnlyItsOwnFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("new name") << false;
    QTest::newRow("existing file") << true;
}

// A failed write removes the file that the save made, never one that was there.
void PanelTextFilesTest::keySaveFailureRemovesOnlyItsOwnFile() {
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("k.key"));
    if (exists) {
        QVERIFY(writeBytes(path, "0123456789"));
    }
    auto form = makeForm();
    confirm(path);
    {
        // With a file size limit of 0, any write of key bytes fails, into a new file as into an
        // existing one.
        const Limit limit(RLIMIT_FSIZE, 0);
        QVERIFY(limit.ok());
        form->Button[37]->click();
    }
    QCOMPARE(errors_.size(), 1);
    // Only the end of the message is fixed: whatever the reason text, it closes with ": <path>.".
    QVERIFY2(errors_.front().endsWith(QStringLiteral(": ") + path + QLatin1Char('.')),
             qPrintable(errors_.front()));
    // A file made by the failed save is removed; a file that was there before is left with its old
    // bytes.
    QCOMPARE(QFileInfo::exists(path), exists);
    if (exists) {
        QCOMPARE(fileBytes(path), std::optional<QByteArray>("0123456789"));
    }
}

QTEST_MAIN(PanelTextFilesTest)
#include "panel_text_files_test.moc"
