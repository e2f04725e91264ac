/*
 * Shared helpers for the window tests: they look up editions and their expected texts by
 * deliverable name, build forms, read and write files, and drive the form's controls. WindowSeams
 * hooks the platform so that error boxes are collected instead of shown, and each file dialog is
 * logged and answered from a queue of responders prepared in advance. whenModal answers a real
 * modal widget by polling for it. Other helpers turn the key list and place combos, or a key
 * record, into byte arrays with one shared layout so the two can be compared.
 */
#include "tests/window_fixture.h"

#include "panel/keyboard.h"
#include "platform/error_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

namespace morvek::fixture {

QString utf8(const char* s) {
    return QString::fromUtf8(s);
}

QString nameOf(const Edition& e) {
    return QString::fromUtf8(e.deliverable.data(), static_cast<qsizetype>(e.deliverable.size()));
}

// A missing edition aborts the whole run with qFatal, so callers never need to check for null.
const Edition& editionNamed(std::string_view deliverable) {
    const Edition* e = findEdition(deliverable);
    if (e == nullptr) {
        qFatal("no edition %.*s", static_cast<int>(deliverable.size()), deliverable.data());
    }
    return *e;
}

const Edition& editionNamed(const QString& deliverable) {
    return editionNamed(deliverable.toStdString());
}

const Edition& editionNamed(const char* deliverable) {
    return editionNamed(std::string_view(deliverable));
}

// Every overload ends up in the string_view version, so all of them look names up the same way.
std::unique_ptr<TForm1> makeForm(const char* deliverable) {
    return makeForm(std::string_view(deliverable));
}

std::unique_ptr<TForm1> makeForm(std::string_view deliverable) {
    return std::make_unique<TForm1>(editionNamed(deliverable));
}

std::unique_ptr<TForm1> makeForm(const QString& deliverable) {
    return makeForm(deliverable.toStdString());
}

const expected::Edition& expectedOf(std::string_view deliverable) {
    const expected::Edition* e = expected::find(deliverable);
    if (e == nullptr) {
        qFatal("no expected edition %.*s", static_cast<int>(deliverable.size()),
               deliverable.data());
    }
    return *e;
}

const expected::Edition& expectedOf(const char* deliverable) {
    return expectedOf(std::string_view(deliverable));
}

const expected::Edition& expectedOf(const QString& deliverable) {
    return expectedOf(deliverable.toStdString());
}

// Adds an "edition" column and one row per expected edition, named after its deliverable.
void addEditionRows() {
    QTest::addColumn<QString>("edition");
    for (const expected::Edition& e : expected::kEditions) {
        QTest::newRow(e.deliverable) << QString::fromUtf8(e.deliverable);
    }
}

// Each line gets CRLF appended, the last one included: {"a","b"} gives "a\r\nb\r\n".
QString lines(std::initializer_list<const char*> ls) {
    QString out;
    for (const char* l : ls) {
        out += utf8(l) + QStringLiteral("\r\n");
    }
    return out;
}

QString acceptanceLines(const Edition& e) {
    const expected::Texts& t = expectedOf(e.deliverable).texts;
    return lines({t.cardAccepted, t.discsAccepted});
}

bool isInterleaved(const QString& deliverable) {
    return expectedOf(deliverable).interleaved;
}

bool isGerman(const QString& deliverable) {
    return expectedOf(deliverable).german;
}

// The QVERIFY and QCOMPARE checks return from this helper only, so a caller continues after a
// failure unless it checks for one; permissions are set after close.
void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// Unlike writeFile this records no test failure: it returns false if open fails or fewer bytes
// were written.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Yields nullopt only when the file cannot be opened; an empty file gives an empty array.
std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// Hidden and system entries are listed too, without "." and "..", sorted by name.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Checks every 10 ms for an active modal widget other than except, answers the first one found,
// then stops for good; the timer is parented to scope and is deleted with it.
void whenModal(QObject* scope, std::function<void(QWidget*)> answer, QWidget* except) {
    auto* timer = new QTimer(scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, scope, [timer, answer = std::move(answer), except] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == except) {
            return;
        }
        timer->stop();
        answer(modal);
    });
    timer->start();
}

QList<QWidget*> sixKeyControls(const TForm1& form) {
    return {form.Button[41], form.Button[35], form.Button[40],
            form.Button[37], form.Eingabe,    form.Ausgabe};
}

// VmSize is given in kB, so "VmSize:   2048 kB" gives 2048 * 1024 = 2097152; if the file is
// unreadable or has no such line, 0 is returned.
rlim_t addressSpaceInUse() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            return static_cast<rlim_t>(line.mid(7).trimmed().split(' ').front().toULongLong()) *
                   1024;
        }
    }
    return 0;
}

// Lowers only the soft limit and keeps the hard one; ok_ is false if the kernel refuses. The
// destructor restores the saved limits whether or not lowering worked.
AddressSpaceLimit::AddressSpaceLimit(rlim_t bytes) {
    getrlimit(RLIMIT_AS, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_AS, &lowered) == 0;
}

AddressSpaceLimit::~AddressSpaceLimit() {
    setrlimit(RLIMIT_AS, &old_);
}

// Both hooks capture this, so uninstall must run before the WindowSeams object goes away. Each
// dialog is logged, then answered by the oldest prepared responder, or counted as unexpected and
// given nullopt when none is left.
void WindowSeams::install() {
    platform::setApplicationTitle(QStringLiteral("Morvek"));
    platform::setErrorBoxHook([this](const QString& caption, const QString& text) {
        errors.append({caption, text});
    });
    platform::FileDialog::setTestAnswerer(
        [this](const platform::FileDialog& d) -> std::optional<QString> {
            dialogs.append({d.kind(), d.filter(), d.fileName()});
            if (answers_.empty()) {
                ++unexpectedDialogs;
                return std::nullopt;
            }
            Answer next = std::move(answers_.front());
            answers_.pop_front();
            return next(d);
        });
}

// Empty functions clear both hooks.
void WindowSeams::uninstall() {
    platform::FileDialog::setTestAnswerer({});
    platform::setErrorBoxHook({});
}

void WindowSeams::reset() {
    errors.clear();
    dialogs.clear();
    answers_.clear();
    unexpectedDialogs = 0;
}

// Prepares a responder that returns the given path for the next dialog; cancelDialog prepares one
// that returns no path.
void WindowSeams::confirm(const QString& path) {
    answer([path](const platform::FileDialog&) { return std::optional<QString>(path); });
}

void WindowSeams::cancelDialog() {
    answer([](const platform::FileDialog&) { return std::optional<QString>(); });
}

// Passes only if no dialog came without a prepared answer and every prepared answer was used.
void WindowSeams::verifyAllAnswered() {
    QCOMPARE(unexpectedDialogs, 0);
    QVERIFY2(answers_.empty(), "a prepared dialog answer was never asked for");
}

// Requires exactly one error box, captioned with the title set in install, whose text starts with
// the given prefix and ends with a full stop.
void WindowSeams::verifyOneError(const QString& startsWith) {
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.front().caption, QStringLiteral("Morvek"));
    QVERIFY2(errors.front().text.endsWith(QLatin1Char('.')), qPrintable(errors.front().text));
    QVERIFY2(errors.front().text.startsWith(startsWith), qPrintable(errors.front().text));
}

// The place combos are indexed from 1 while Places is indexed from 0, so place p is stored at p -
// 1.
Places positionsOf(const TForm1& f) {
    Places out{};
    for (int p = 1; p <= kPlaceCount; ++p) {
        out[static_cast<std::size_t>(p - 1)] = f.ComboBoxSS[p]->currentIndex();
    }
    return out;
}

void setPositions(TForm1& f, const Places& positions) {
    for (int p = 1; p <= kPlaceCount; ++p) {
        f.ComboBoxSS[p]->setCurrentIndex(positions[static_cast<std::size_t>(p - 1)]);
    }
}

// Bytes are kSymbolCount list indices followed by kPlaceCount place indices, the same layout
// recordBytes builds from a key record.
QByteArray listKeyBytes(const TForm1& f) {
    QByteArray bytes;
    for (int k = 1; k <= kSymbolCount; ++k) {
        bytes.append(static_cast<char>(f.ComboBox[k]->currentIndex()));
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        bytes.append(static_cast<char>(f.ComboBoxS[p]->currentIndex()));
    }
    return bytes;
}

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

// Symbol bytes run down from kSymbolCount to 1, while place bytes run down from kPlaceCount - 1 to
// 0.
QByteArray reversedKeyBytes() {
    QByteArray bytes;
    for (int k = 1; k <= kSymbolCount; ++k) {
        bytes.append(static_cast<char>(kSymbolCount + 1 - k));
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        bytes.append(static_cast<char>(kPlaceCount - p));
    }
    return bytes;
}

// '_' maps to the space key when RadioButton2 is checked and to the Y key otherwise; any other
// character uses the first matching keyboard entry, and one with no entry aborts the run.
QPushButton* keyButton(const TForm1& f, char c) {
    if (c == '_') {
        return f.Button[f.RadioButton2->isChecked() ? kSpaceKeyButton : kYKeyButton];
    }
    for (const KeyDef& k : kKeyboard) {
        if (k.character == c) {
            return f.Button[k.button];
        }
    }
    qFatal("no key for %c", c);
}

void key(TForm1& f, char c) {
    keyButton(f, c)->click();
}

// Clicks one key per character until the terminating NUL.
void keyText(TForm1& f, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        key(f, *c);
    }
}

void decipherMode(TForm1& f) {
    f.RadioButton1->click();
    QVERIFY(f.RadioButton1->isChecked());
}

// Fills the load window first, then clicks Button[41] to start.
void runAutomatic(TForm1& f, const QString& text) {
    f.Lade->replaceContent(text);
    f.Button[41]->click();
}

// Collects buttons, combo boxes and plain text edits in findChildren order, skipping those in
// except, so two snapshots can be compared pair by pair.
std::vector<std::pair<const QWidget*, bool>> enabledStates(const TForm1& f,
                                                           const std::set<const QWidget*>& except) {
    std::vector<std::pair<const QWidget*, bool>> out;
    for (const QWidget* w : f.findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QAbstractButton*>(w) != nullptr ||
                             qobject_cast<const QComboBox*>(w) != nullptr ||
                             qobject_cast<const QPlainTextEdit*>(w) != nullptr;
        if (control && except.count(w) == 0) {
            out.emplace_back(w, w->isEnabled());
        }
    }
    return out;
}

// Code points below 0x80 and from 0xA0 to 0xFF become the byte of the same value. Any other code
// point found at index i of the table becomes byte 0x80 + i, and one that is not found becomes
// '?'.
QByteArray cp1252(const QString& text) {
    static constexpr std::array<char16_t, 32> high{
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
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

// Builds the name from today's local date as two-digit day, month and year, followed by ".key".
QString keyFileDate() {
    return QDate::currentDate().toString(QStringLiteral("ddMMyy")) + QStringLiteral(".key");
}

} // namespace morvek::fixture
