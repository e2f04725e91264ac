#pragma once

// What the window tests share: the seams that answer the error box and the
// file dialogs, and the small helpers every one of them needs.

#include "editions/edition.h"
#include "machine/symbols.h"
#include "panel/tform1.h"
#include "platform/file_dialog.h"
#include "tests/expected_editions.h"
#include "tests/file_system_helpers.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <array>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace QTest {
template <> inline char* toString(const std::string& s) {
    return qstrdup(s.c_str());
}
template <> inline char* toString(const std::optional<QByteArray>& bytes) {
    return bytes ? toString(*bytes) : qstrdup("no file");
}
} // namespace QTest

namespace morvek::fixture {

// The symbols in their order, written out apart from machine/.
inline const QString kOrder = QStringLiteral("23456789ABCDEFGHIKLMNOPQRSTUVYZ");

QString utf8(const char* s);
QString nameOf(const Edition& e);
// The program's edition of that name; a name no edition has ends the test.
const Edition& editionNamed(std::string_view deliverable);
const Edition& editionNamed(const QString& deliverable);
const Edition& editionNamed(const char* deliverable);
std::unique_ptr<TForm1> makeForm(std::string_view deliverable);
std::unique_ptr<TForm1> makeForm(const QString& deliverable);
std::unique_ptr<TForm1> makeForm(const char* deliverable);

// The edition's expected wording and settings, by deliverable name.
const expected::Edition& expectedOf(std::string_view deliverable);
const expected::Edition& expectedOf(const QString& deliverable);
const expected::Edition& expectedOf(const char* deliverable);
// One data row per edition, named after it, column "edition" (QString).
void addEditionRows();

// Each line followed by CR LF, as a memo holds it.
QString lines(std::initializer_list<const char*> ls);
// The two lines an accepted key check leaves in the output window.
QString acceptanceLines(const Edition& e);
bool isInterleaved(const QString& deliverable);
bool isGerman(const QString& deliverable);

// Files.
void writeFile(const QString& path, const QByteArray& bytes,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                      QFileDevice::WriteOwner);
bool writeBytes(const QString& path, const QByteArray& bytes);
std::optional<QByteArray> fileBytes(const QString& path);
QStringList entries(const QString& dir);

// Hands the modal window that the code under test opens to `answer`, which
// must close it. The polling ends with `scope`, so it cannot catch a later
// test's window; `except` is a window that is already open and not the one
// waited for.
void whenModal(QObject* scope, std::function<void(QWidget*)> answer, QWidget* except = nullptr);

// The controls that the interleaved random key disables.
QList<QWidget*> sixKeyControls(const TForm1& form);

using testing_support::FileSizeLimit;

// Bytes of address space the process uses now.
rlim_t addressSpaceInUse();

// Limits the address space for a while, as `ulimit -v` does.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t bytes);
    ~AddressSpaceLimit();
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    bool ok_ = false;
};

struct ErrorSeen {
    QString caption;
    QString text;
};

struct DialogSeen {
    platform::FileDialog::Kind kind;
    QString filter;
    QString fileName;
};

// Stands in for the error box and the file dialogs: every error box is
// recorded, every dialog takes the next prepared answer. A dialog without a
// prepared answer is cancelled and counted, so a test can insist on none.
class WindowSeams {
public:
    using Answer = std::function<std::optional<QString>(const platform::FileDialog&)>;

    // Sets the application title and takes over both seams.
    void install();
    // Gives both seams back to the real error box and dialogs.
    void uninstall();
    // Forgets what the previous test saw and left prepared.
    void reset();

    void answer(Answer a) { answers_.push_back(std::move(a)); }
    void confirm(const QString& path);
    void cancelDialog();

    // After a test that prepares dialog answers: each was asked for, and no
    // dialog came unprepared.
    void verifyAllAnswered();
    // Exactly one error box, of the application, saying a sentence that
    // starts with `startsWith`.
    void verifyOneError(const QString& startsWith);

    QList<ErrorSeen> errors;
    QList<DialogSeen> dialogs;
    int unexpectedDialogs = 0;

private:
    std::deque<Answer> answers_;
};

// ---- the panel, as the operator and the machine see it

using Places = std::array<int, kPlaceCount>;
inline const Places kAllAtA{kPositionA, kPositionA, kPositionA, kPositionA, kPositionA};

Places positionsOf(const TForm1& f);
void setPositions(TForm1& f, const Places& positions);

// The key as the lists show it, in key-file byte order.
QByteArray listKeyBytes(const TForm1& f);
QByteArray recordBytes(const TKeyRecord& record);
// A valid key unlike the maintenance key: the card reversed, the discs reversed.
QByteArray reversedKeyBytes();

// The on-screen key of one character; "_" is the Y symbol, on whichever of
// the space and Y keys the mode enables.
QPushButton* keyButton(const TForm1& f, char c);
// Clicks that key.
void key(TForm1& f, char c);
void keyText(TForm1& f, const char* text);
void decipherMode(TForm1& f);
void runAutomatic(TForm1& f, const QString& text);

std::vector<std::pair<const QWidget*, bool>>
enabledStates(const TForm1& f, const std::set<const QWidget*>& except = {});

// The test's own CP1252 table, so that the program's is not its own oracle.
QByteArray cp1252(const QString& text);
// The name a key save proposes today.
QString keyFileDate();

} // namespace morvek::fixture
