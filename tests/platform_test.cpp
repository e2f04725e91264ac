/*
 * Qt Test suite for the platform layer: error boxes and the guarded handler, the Memo text window,
 * the file dialog wrapper and its filter conversion, the mnemonic key filter, the help viewer, and
 * program lookup and start. Each slot builds widgets or temporary folders and drives them with
 * synthetic key, clipboard or drag events, or with the hooks setErrorBoxHook and
 * FileDialog::setTestAnswerer. It then compares what it observes with a row of its _data slot.
 * Real modal dialogs are answered from whenModal callbacks, which handle the dialog while the
 * blocking call waits, so that call can return. init saves PATH and the current folder and sets
 * the application title; cleanup clears both hooks and restores the saved state, so each row
 * starts from the same process state.
 */
#include "platform/error_box.h"
#include "platform/file_dialog.h"
#include "platform/help_viewer.h"
#include "platform/memo.h"
#include "platform/mnemonics.h"
#include "platform/program_start.h"
#include "tests/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

using namespace morvek::platform;
using morvek::fixture::whenModal;
using morvek::fixture::writeFile;

namespace {

// A std::runtime_error subclass, thrown to show that guarded turns any standard exception's what()
// text into the box text, with the full stop added.
struct RangeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Owner read, write and execute. Scripts written with these bits are ones findProgram must accept;
// the same scripts without ExeOwner are ones it must pass over.
const QFileDevice::Permissions kExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Runs one step on a memo: "add:TEXT", "replace:TEXT", "show:TEXT",
// "type:TEXT" (the operator types at the caret), "clear".
void runStep(Memo& memo, const QString& step) {
    // Section 0 is the text before the first colon and section 1 runs to the end, so an argument
    // may hold further colons, as in "replace:ABC\r\n". "add:" gives an empty argument, and
    // "clear", which has no colon, gives an empty one too.
    const QString op = step.section(QLatin1Char(':'), 0, 0);
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (op == u"add") {
        memo.addLine(arg);
    } else if (op == u"replace") {
        memo.replaceContent(arg);
    } else if (op == u"show") {
        memo.showText(arg);
    } else if (op == u"type") {
        // keyClicks sends one key event per character to the memo, so the text lands at the caret
        // as the operator's typing would, bypassing the Memo methods.
        QTest::keyClicks(&memo, arg);
    } else if (op == u"clear") {
        memo.clearLines();
    } else {
        // An unknown step fails the row instead of being skipped, so a typo in a data row cannot
        // pass.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// What a paste or drop may offer: "none" (no format at all), "image",
// "text", "html" (rich text with its plain text), "html only".
QMimeData* offered(const QString& kind, const QString& payload) {
    // The caller owns the result: offerOnClipboard hands it to the clipboard, which takes
    // ownership, while pasteInto keeps it in a unique_ptr for the three drag events.
    auto* mime = new QMimeData;
    if (kind == u"image") {
        // A 4 by 4 red image with no text format, so a paste that takes only text has nothing to
        // insert.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        mime->setImageData(image);
    } else if (kind == u"text") {
        mime->setText(payload);
    } else if (kind == u"html") {
        // The HTML wraps the payload in bold tags while the plain text carries the payload alone,
        // so inserting the plain text adds exactly the payload.
        mime->setHtml(QStringLiteral("<b>") + payload + QStringLiteral("</b>"));
        mime->setText(payload);
    } else if (kind == u"html only") {
        // No text/plain format here; the memoPaste row still expects the payload to be added, so
        // the Memo must draw the text out of the HTML.
        mime->setHtml(QStringLiteral("<p><b>") + payload + QStringLiteral("</b></p>"));
    }
    // Any other kind, "none" among them, returns data with no formats at all.
    return mime;
}

// The clipboard handed to `kind`; "none" empties it, as no owner does.
void offerOnClipboard(const QString& kind, const QString& payload) {
    // clear() leaves the clipboard with no data, which differs from offering a QMimeData that has
    // no formats.
    if (kind == u"none") {
        QGuiApplication::clipboard()->clear();
    } else {
        QGuiApplication::clipboard()->setMimeData(offered(kind, payload));
    }
}

// The operator pastes by key ("Ctrl+V", "Shift+Insert") or drops the data
// below the text ("drop").
void pasteInto(Memo& memo, const QString& how, const QString& kind, const QString& payload) {
    if (how == u"drop") {
        const std::unique_ptr<QMimeData> mime(offered(kind, payload));
        // Drag events go to the viewport, where the text edit takes them. The point sits 4 pixels
        // inside the left and bottom edges, which keeps it in the viewport for any size larger
        // than 8 pixels.
        const QPoint at(4, memo.viewport()->height() - 4);
        // Enter, move and drop are sent in the order a real drag delivers them, all with the same
        // point, action, data and button.
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &drop);
        // A drop leaves the clipboard untouched, so it never takes the key path below.
        return;
    }
    // Both key paths read the system clipboard, so it is filled before the key is sent.
    offerOnClipboard(kind, payload);
    if (how == u"Ctrl+V") {
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClick(&memo, Qt::Key_Insert, Qt::ShiftModifier);
    }
}

// True only when the whole caret rectangle, in viewport coordinates, lies inside the viewport,
// that is, the scroll position shows the caret.
bool caretInView(const Memo& memo) {
    return memo.viewport()->rect().contains(memo.cursorRect());
}

// A window like the keyboard's: symbol keys, one of them disabled, a key
// without mnemonic, a plain button, a mode button, and two controls that take
// typed characters themselves.
struct KeyWindow {
    // Declared first, so it is destroyed last, after filter. Once the layout adds the widgets
    // below, the window owns them as a parent.
    QWidget window;
    // The ampersand gives each key the letter that Qt's own Alt shortcut uses.
    QPushButton* keyA = new QPushButton(QStringLiteral("&A"));
    QPushButton* keyB = new QPushButton(QStringLiteral("&B"));
    QPushButton* key2 = new QPushButton(QStringLiteral("&2"));
    QPushButton* keyY = new QPushButton(QStringLiteral("&Y"));
    // No ampersand, so this key has no mnemonic letter, yet it is among the buttons handed to the
    // filter.
    QPushButton* space = new QPushButton(QStringLiteral("Leerzeichen / Space Drücke hier!"));
    // Not handed to the filter: a plain button, used to check that typing a letter while it has
    // focus still clicks the letter's key.
    QPushButton* exit = new QPushButton(QStringLiteral("Exit"));
    // A radio button that is not handed to the filter; with the exit button it shows that a
    // focused non-key button does not swallow the letter.
    QRadioButton* mode = new QRadioButton(QStringLiteral("Ciffrieren"));
    QLineEdit* edit = new QLineEdit;
    QComboBox* list = new QComboBox;
    // Built at the end of the constructor, after every button exists. It gets the window and five
    // buttons: the four letter keys and the space key.
    std::unique_ptr<MnemonicFilter> filter;
    // Maps the names used in data rows to widgets. std::map iterates in name order, so the layout
    // puts the widgets in the order edit, exit, key2, keyA, keyB, keyY, list, mode, space, not in
    // declaration order.
    std::map<QString, QWidget*> byName;

    KeyWindow() {
        auto* layout = new QVBoxLayout(&window);
        // Disabled for the row "y while its key is disabled", where typing y must click nothing.
        keyY->setEnabled(false);
        // The list holds "2", "A" and "B", so typing b while the list has focus selects "B"
        // through the combo box's own keyboard search.
        list->addItems({QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("B")});
        byName = {{QStringLiteral("keyA"), keyA},   {QStringLiteral("keyB"), keyB},
                  {QStringLiteral("key2"), key2},   {QStringLiteral("keyY"), keyY},
                  {QStringLiteral("space"), space}, {QStringLiteral("exit"), exit},
                  {QStringLiteral("mode"), mode},   {QStringLiteral("edit"), edit},
                  {QStringLiteral("list"), list}};
        for (auto& [name, widget] : byName) {
            // mnemonicWithoutAlt keys its signal spies by object name, and data rows name widgets
            // the same way.
            widget->setObjectName(name);
            layout->addWidget(widget);
        }
        filter = std::make_unique<MnemonicFilter>(
            &window, std::vector<QAbstractButton*>{keyA, keyB, key2, keyY, space});
    }
};

} // namespace

// Qt Test runs the private slots in declaration order. Each _data slot feeds rows to the slot of
// the same name, and init and cleanup run around every row.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void errorBoxAppendsFullStop_data();
    void errorBoxAppendsFullStop();
    void guardedEndsHandlerAndShowsBox_data();
    void guardedEndsHandlerAndShowsBox();
    void errorBoxIsRealCriticalBox();
    void errorBoxWrapsLongName_data();
    void errorBoxWrapsLongName();

    void memoLines_data();
    void memoLines();
    void memoReplaceContent_data();
    void memoReplaceContent();
    void memoEndStaysInView_data();
    void memoEndStaysInView();
    void memoShowText_data();
    void memoShowText();
    void memoEnter_data();
    void memoEnter();
    void memoWrapsLongRunsAnywhere_data();
    void memoWrapsLongRunsAnywhere();
    void memoPaste_data();
    void memoPaste();
    void memoPasteCheck_data();
    void memoPasteCheck();

    void nameFilters_data();
    void nameFilters();
    void fileDialogAnswerer_data();
    void fileDialogAnswerer();
    void fileDialogIsRealDialog_data();
    void fileDialogIsRealDialog();

    void mnemonicWithoutAlt_data();
    void mnemonicWithoutAlt();
    void mnemonicLeftToTextControls_data();
    void mnemonicLeftToTextControls();
    void mnemonicWithAlt_data();
    void mnemonicWithAlt();

    void helpShowsFileFromTop();
    void helpReportsMissingFile_data();
    void helpReportsMissingFile();

    void findProgram_data();
    void findProgram();
    void findProgramPrefersProgramFolder();
    void startProgramStartsEveryTime();

private:
    // PATH as raw bytes, so qputenv can restore it exactly after findProgram rows rewrite it.
    QByteArray savedPath_;
    // The working folder before a row; findProgram rows change into a temporary folder.
    QString savedCurrent_;
};

// Runs before each row. The title is set each time because the error box rows compare the caption
// with it.
void PlatformTest::init() {
    savedPath_ = qgetenv("PATH");
    savedCurrent_ = QDir::currentPath();
    setApplicationTitle(QStringLiteral("Morvek"));
}

// Empty functions switch the hooks off, so later rows get real boxes and dialogs again. PATH and
// the folder are restored even when a failed check left the row early.
void PlatformTest::cleanup() {
    setErrorBoxHook({});
    FileDialog::setTestAnswerer({});
    qputenv("PATH", savedPath_);
    QDir::setCurrent(savedCurrent_);
}

// The rows show that the full stop is appended without looking at the text: "Disk full." becomes
// "Disk full.." and an empty message becomes a lone ".".
void PlatformTest::errorBoxAppendsFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("input-output error") << "File not found"
                                        << "File not found.";
    QTest::newRow("range error") << "Range check error"
                                 << "Range check error.";
    QTest::newRow("message with its own full stop") << "Disk full."
                                                    << "Disk full..";
    QTest::newRow("empty message") << ""
                                   << ".";
}

// With the hook set, showErrorBox passes caption and text to it and opens no box. The caption must
// be the title set in init.
void PlatformTest::errorBoxAppendsFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QStringList shown;
    setErrorBoxHook([&](const QString& caption, const QString& t) { shown << caption << t; });
    showErrorBox(nullptr, message);
    QCOMPARE(shown, (QStringList{QStringLiteral("Morvek"), text}));
    // setApplicationTitle must also set the application name, not only the caption the box uses.
    QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("Morvek"));
}

// failure 0 lets the handler run through, 1 throws a std::runtime_error subclass, and 2 throws an
// int, which is no std::exception.
void PlatformTest::guardedEndsHandlerAndShowsBox_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("no error") << 0 << QStringList{};
    QTest::newRow("range error") << 1 << QStringList{QStringLiteral("Range check error.")};
    QTest::newRow("not a standard exception") << 2 << QStringList{QStringLiteral("Unknown error.")};
}

// before counts entries and after counts runs past the throw points. A throw must therefore end
// the handler at once, and guarded must catch it instead of letting it escape the test.
void PlatformTest::guardedEndsHandlerAndShowsBox() {
    QFETCH(int, failure);
    QFETCH(QStringList, boxes);
    QStringList shown;
    setErrorBoxHook([&](const QString&, const QString& text) { shown << text; });
    int before = 0;
    int after = 0;
    guarded(nullptr, [&] {
        ++before;
        if (failure == 1) {
            throw RangeError("Range check error");
        }
        if (failure == 2) {
            throw 42;
        }
        ++after;
    });
    QCOMPARE(before, 1);
    QCOMPARE(after, failure == 0 ? 1 : 0);
    // On success the list stays empty: guarded shows no box when the handler returns normally.
    QCOMPARE(shown, boxes);
}

// No hook is set here, so showErrorBox opens a real modal box. The whenModal callback records its
// properties and clicks OK, which lets the blocking call return.
void PlatformTest::errorBoxIsRealCriticalBox() {
    QWidget owner;
    owner.show();
    QObject scope;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QObject* parent = nullptr;
    bool isBox = false;
    whenModal(&scope, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            isBox = true;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            parent = box->parent();
            // OK is clicked when the box has one. In every other case a dialog is rejected, so the
            // call still returns and the checks below fail instead of hanging.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
                return;
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
    showErrorBox(&owner, QStringLiteral("Access denied"));
    QVERIFY(isBox);
    QCOMPARE(title, QStringLiteral("Morvek"));
    QCOMPARE(text, QStringLiteral("Access denied."));
    QCOMPARE(icon, QMessageBox::Critical);
    // The box must be a child of the widget passed in, so it stays above that widget.
    QCOMPARE(parent, &owner);
    // Nothing modal may remain once showErrorBox has returned.
    QVERIFY(!QApplication::activeModalWidget());
}

// Line ends are CR LF. The rows show that addLine first completes an unfinished last line: "ABC"
// then "x" gives "ABC\r\nx\r\n", as does "ABC\r\n" then "x". Text typed by the operator counts as
// such a line.
void PlatformTest::memoLines_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    const QString card = QStringLiteral("Schlüsselkarte i.o !!");
    const QString discs = QStringLiteral("Schlüsselscheiben richtig");
    QTest::newRow("add to an empty window") << QStringList{"add:" + card} << card + "\r\n";
    QTest::newRow("add twice") << QStringList{"add:" + card, "add:" + discs}
                               << card + "\r\n" + discs + "\r\n";
    QTest::newRow("add after text without a line end")
        << QStringList{"replace:ABC", "add:x"} << "ABC\r\nx\r\n";
    QTest::newRow("add after text ending with a line end")
        << QStringList{"replace:ABC\r\n", "add:x"} << "ABC\r\nx\r\n";
    QTest::newRow("add empty lines") << QStringList{"add:", "add:"} << "\r\n\r\n";
    QTest::newRow("empty line between")
        << QStringList{"add:a", "add:", "add:b"} << "a\r\n\r\nb\r\n";
    QTest::newRow("clear") << QStringList{"add:a", "add:b", "clear"} << "";
    QTest::newRow("clear, then add") << QStringList{"add:a", "clear", "add:b"} << "b\r\n";
    QTest::newRow("add after the operator typed")
        << QStringList{"type:Lade", "add:x"} << "Lade\r\nx\r\n";
}

void PlatformTest::memoLines() {
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    // wrapAnywhere false and acceptsEnter true, the argument order spelled out in
    // memoWrapsLongRunsAnywhere.
    Memo memo(false, true);
    for (const QString& step : steps) {
        runStep(memo, step);
    }
    QCOMPARE(memo.text(), text);
}

// The rows show that a lone LF or CR becomes CR LF, while a CR LF pair and a no-break space stay
// as they are.
void PlatformTest::memoReplaceContent_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("symbols") << "2345ABCY_"
                             << "2345ABCY_";
    QTest::newRow("CR LF") << "AB\r\nCD"
                           << "AB\r\nCD";
    QTest::newRow("lone LF") << "AB\nCD"
                             << "AB\r\nCD";
    QTest::newRow("lone CR") << "AB\rCD"
                             << "AB\r\nCD";
    QTest::newRow("ends with a line end") << "AB\r\n"
                                          << "AB\r\n";
    QTest::newRow("no-break space kept")
        << QStringLiteral("A\u00a0B") << QStringLiteral("A\u00a0B");
    QTest::newRow("empty") << ""
                           << "";
}

// Adding a line and moving the caret to the start checks that replaceContent drops the earlier
// content and leaves the caret at the end, with no selection.
void PlatformTest::memoReplaceContent() {
    QFETCH(QString, content);
    QFETCH(QString, text);
    Memo memo(true, false);
    memo.addLine(QStringLiteral("Ausgabe"));
    memo.moveCursor(QTextCursor::Start);
    memo.replaceContent(content);
    QCOMPARE(memo.text(), text);
    QVERIFY(memo.textCursor().atEnd());
    QVERIFY(!memo.textCursor().hasSelection());
}

// 200 short lines overflow the height. 20000 K's contain no blank, so they form many visual lines
// only when the window wraps anywhere.
void PlatformTest::memoEndStaysInView_data() {
    QTest::addColumn<bool>("wrapAnywhere");
    QTest::addColumn<QString>("content");
    QString lines;
    for (int i = 0; i < 200; ++i) {
        lines += QStringLiteral("line %1\r\n").arg(i);
    }
    QTest::newRow("many lines") << false << lines;
    QTest::newRow("one long line without blanks") << true << QString(20000, QLatin1Char('K'));
}

void PlatformTest::memoEndStaysInView() {
    QFETCH(bool, wrapAnywhere);
    QFETCH(QString, content);
    Memo memo(wrapAnywhere, false);
    memo.resize(240, 120);
    memo.show();
    // The window must be exposed so that layout has run and the scroll bar has a range.
    QVERIFY(QTest::qWaitForWindowExposed(&memo));

    memo.replaceContent(content);
    QScrollBar* bar = memo.verticalScrollBar();
    // replaceContent must scroll down to the end, not leave the view at the top.
    QVERIFY(bar->value() > 0);
    QVERIFY(caretInView(memo));

    // Scrolling back to the top before each showText checks that showText scrolls by itself. The
    // first call repeats the same text and the second adds 3000 Z's.
    bar->setValue(0);
    memo.showText(content);
    bar->setValue(0);
    memo.showText(content + QString(3000, QLatin1Char('Z')));
    QVERIFY(bar->value() > 0);
    QVERIFY(caretInView(memo));
    QVERIFY(memo.textCursor().atEnd());
}

// appends is true when the last showText only inserted at the end. A text that extends the
// previous echo appends only if nothing touched the window in between; clearing, replacing, adding
// lines or typing forces a rewrite.
void PlatformTest::memoShowText_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("appends");
    QTest::newRow("extends by one") << QStringList{"show:AB", "show:ABC"} << "ABC" << true;
    QTest::newRow("extends by many")
        << QStringList{"show:2345", "show:2345ABCDEF_Y"} << "2345ABCDEF_Y" << true;
    QTest::newRow("same text again") << QStringList{"show:AB", "show:AB"} << "AB" << true;
    QTest::newRow("first echo replaces the designed line")
        << QStringList{"add:Ausgabe", "show:K"} << "K" << false;
    QTest::newRow("operator typed in the window")
        << QStringList{"show:AB", "type:x", "show:ABC"} << "ABC" << false;
    QTest::newRow("key check lines between echoes")
        << QStringList{"show:AB", "clear", "add:Schlüsselkarte i.o !!", "show:ABC"} << "ABC"
        << false;
    QTest::newRow("cleared between echoes")
        << QStringList{"show:AB", "clear", "show:ABC"} << "ABC" << false;
    QTest::newRow("replaced between echoes")
        << QStringList{"show:AB", "replace:AB", "show:ABC"} << "ABC" << false;
    QTest::newRow("shorter text") << QStringList{"show:ABC", "show:AB"} << "AB" << false;
    QTest::newRow("other text, longer") << QStringList{"show:AB", "show:XYZ"} << "XYZ" << false;
    QTest::newRow("CR, then its LF") << QStringList{"show:A\r", "show:A\r\nB"} << "A\r\nB" << false;
}

void PlatformTest::memoShowText() {
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(bool, appends);
    // The probe below measures only a final showText step.
    QVERIFY(steps.last().startsWith(u"show:"));
    Memo memo(true, false);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        runStep(memo, steps.at(i));
    }

    // Where the last step changed the document tells an append from a
    // replacement.
    const int oldLength = memo.document()->characterCount() - 1;
    // lowestChange starts at the old end and falls to the first position any change touches. An
    // append leaves it at oldLength and removes nothing. characterCount() counts the final
    // paragraph separator, hence the minus one.
    int lowestChange = oldLength;
    int removedChars = 0;
    // probe is the context of the connection, so the lambda is disconnected once probe is
    // destroyed at the end of the row.
    QObject probe;
    connect(memo.document(), &QTextDocument::contentsChange, &probe,
            [&](int position, int removed, int) {
                lowestChange = std::min(lowestChange, position);
                removedChars += removed;
            });
    runStep(memo, steps.last());

    QCOMPARE(memo.text(), text);
    QVERIFY(memo.textCursor().atEnd());
    // A fresh memo given the same text through replaceContent must match in text and block count,
    // so an append builds the same blocks as a full replacement. In the "CR, then its LF" row, for
    // example, the CR and the LF that follows it must end up as one line end.
    Memo reference(true, false);
    reference.replaceContent(steps.last().mid(5));
    QCOMPARE(memo.text(), reference.text());
    QCOMPARE(memo.document()->blockCount(), reference.document()->blockCount());
    // Any removal, or any change below the old end, counts as a rewrite.
    const bool rewrote = removedChars > 0 || lowestChange < oldLength;
    QCOMPARE(!rewrote, appends);
}

// With acceptsEnter false, Return and keypad Enter, with or without Shift, are left unaccepted and
// "AB" stays unchanged, while a letter is still typed. With it true, each of these keys adds CR LF
// at the caret, which replaceContent left at the end.
void PlatformTest::memoEnter_data() {
    QTest::addColumn<bool>("acceptsEnter");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const int none = Qt::NoModifier;
    QTest::newRow("output: Return") << false << int(Qt::Key_Return) << none << "\r"
                                    << "AB" << false;
    QTest::newRow("output: keypad Enter")
        << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r"
        << "AB" << false;
    QTest::newRow("output: Shift+Return")
        << false << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "\r"
        << "AB" << false;
    QTest::newRow("output: a letter still types") << false << int(Qt::Key_C) << none << "C"
                                                  << "ABC" << true;
    QTest::newRow("load: Return") << true << int(Qt::Key_Return) << none << "\r"
                                  << "AB\r\n"
                                  << true;
    QTest::newRow("load: keypad Enter")
        << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r"
        << "AB\r\n"
        << true;
    QTest::newRow("load: Shift+Return")
        << true << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "\r"
        << "AB\r\n"
        << true;
}

void PlatformTest::memoEnter() {
    QFETCH(bool, acceptsEnter);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, keyText);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Memo memo(false, acceptsEnter);
    memo.replaceContent(QStringLiteral("AB"));
    // A hand-made event sent with sendEvent lets the row read isAccepted afterwards, which
    // QTest::keyClick does not expose.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), keyText);
    QApplication::sendEvent(&memo, &press);
    QCOMPARE(memo.text(), text);
    QCOMPARE(press.isAccepted(), accepted);
}

// The input lists description|pattern pairs; the output is Qt's "description (patterns)" form. The
// rows show the pattern appended in parentheses unless the description already ends with it, ';'
// becoming a blank, and a trailing description without a pattern dropped.
void PlatformTest::nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::addColumn<QList<QStringList>>("patterns");
    const QStringList key{QStringLiteral("*.key")};
    const QStringList cif{QStringLiteral("*.cif")};
    const QStringList txt{QStringLiteral("*.txt")};
    QTest::newRow("German key load")
        << QStringLiteral("Schlüseldateien (*.key)|*.key")
        << QStringList{QStringLiteral("Schlüseldateien (*.key)")} << QList<QStringList>{key};
    QTest::newRow("German key save")
        << QStringLiteral("Schlüsseldateien (*.key)|*.key")
        << QStringList{QStringLiteral("Schlüsseldateien (*.key)")} << QList<QStringList>{key};
    QTest::newRow("English key") << "Datei from Cipher (*.key)|*.key"
                                 << QStringList{"Datei from Cipher (*.key)"}
                                 << QList<QStringList>{key};
    QTest::newRow("English key, no blank before the pattern")
        << "Datei from Cipher(*.key)|*.key" << QStringList{"Datei from Cipher(*.key)"}
        << QList<QStringList>{key};
    QTest::newRow("German cipher text")
        << "Chiffredateien (*.cif)|*.cif|Textdatein (*.txt)|*.txt"
        << QStringList{"Chiffredateien (*.cif)", "Textdatein (*.txt)"}
        << QList<QStringList>{cif, txt};
    QTest::newRow("English cipher text")
        << "Chiffredatei (*.cif)|*.cif|Textdatei (*.txt)|*.txt"
        << QStringList{"Chiffredatei (*.cif)", "Textdatei (*.txt)"} << QList<QStringList>{cif, txt};
    QTest::newRow("description without its pattern")
        << "Keys|*.key" << QStringList{"Keys (*.key)"} << QList<QStringList>{key};
    QTest::newRow("description naming another pattern")
        << "Keys (*.cif)|*.key" << QStringList{"Keys (*.cif) (*.key)"} << QList<QStringList>{key};
    QTest::newRow("two patterns") << "Texte|*.cif;*.txt" << QStringList{"Texte (*.cif *.txt)"}
                                  << QList<QStringList>{cif + txt};
    QTest::newRow("description without pattern at the end")
        << "Keys (*.key)|*.key|Rest" << QStringList{"Keys (*.key)"} << QList<QStringList>{key};
    QTest::newRow("empty") << "" << QStringList{} << QList<QStringList>{};
}

void PlatformTest::nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QFETCH(QList<QStringList>, patterns);
    const QStringList converted = FileDialog::toNameFilters(filter);
    QCOMPARE(converted, nameFilters);

    // The patterns Qt's own dialog takes from each entry.
    QFileDialog probe;
    probe.setOption(QFileDialog::DontUseNativeDialog);
    probe.setNameFilters(converted);
    auto* model = probe.findChild<QFileSystemModel*>();
    QVERIFY(model);
    for (qsizetype i = 0; i < converted.size(); ++i) {
        probe.selectNameFilter(converted.at(i));
        QCOMPARE(model->nameFilters(), patterns.at(i));
    }
}

// The rows show a cancel keeping the name set before Execute, and a confirmation taking the
// answerer's name.
void PlatformTest::fileDialogAnswerer_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("open, cancelled")
        << int(FileDialog::Kind::Open) << true << false << "/home/op/151224.key";
    QTest::newRow("open, confirmed")
        << int(FileDialog::Kind::Open) << false << true << "/home/op/neu.cif";
    QTest::newRow("save, cancelled")
        << int(FileDialog::Kind::Save) << true << false << "/home/op/151224.key";
    QTest::newRow("save, confirmed")
        << int(FileDialog::Kind::Save) << false << true << "/home/op/neu.cif";
}

void PlatformTest::fileDialogAnswerer() {
    QFETCH(int, kind);
    QFETCH(bool, cancel);
    QFETCH(bool, confirmed);
    QFETCH(QString, fileName);
    FileDialog dialog(FileDialog::Kind(kind), nullptr);
    dialog.setFilter(QStringLiteral("Chiffredateien (*.cif)|*.cif|Textdatein (*.txt)|*.txt"));
    dialog.setFileName(QStringLiteral("/home/op/151224.key"));
    QStringList seen;
    // The answerer records the filter and name the dialog holds when it is asked, then either
    // cancels or returns a new path.
    FileDialog::setTestAnswerer([&](const FileDialog& d) -> std::optional<QString> {
        seen << d.filter() << d.fileName();
        if (cancel) {
            return std::nullopt;
        }
        return QStringLiteral("/home/op/neu.cif");
    });
    // Execute returns true only when the answerer gave a name.
    QCOMPARE(dialog.Execute(), confirmed);
    QCOMPARE(dialog.fileName(), fileName);
    // The answerer must see the preset name, not an empty one, and the filter as set.
    QCOMPARE(seen, (QStringList{dialog.filter(), QStringLiteral("/home/op/151224.key")}));
}

void PlatformTest::errorBoxWrapsLongName_data() {
    QTest::addColumn<QString>("message");
    // 250 n's with no blank: on one line this is wider than a screen, so the box must wrap inside
    // the name.
    QTest::newRow("file name too long") << QStringLiteral("File name too long: /tmp/") +
                                               QString(250, QLatin1Char('n')) +
                                               QStringLiteral(".cif");
    // Letters beyond 16 bits and combining marks: no break inside one.
    QTest::newRow("long name of composed letters")
        << QStringLiteral("Access denied: /home/op/") +
               QString::fromUtf8("Schlu\xCC\x88ssel\xF0\x9D\x92\x9C").repeated(25);
}

// The box fits the screen, shows the whole text in lines, and its button
// can be reached; a screen reader reads the text unchanged.
void PlatformTest::errorBoxWrapsLongName() {
    // The box is again real and is answered from the whenModal callback. Every size is read while
    // it is open.
    QFETCH(QString, message);
    // showErrorBox adds the full stop, so the text shown and read back must end with it.
    const QString text = message + QLatin1Char('.');
    QWidget owner;
    owner.show();
    QObject scope;
    bool isBox = false;
    QRect frame;
    QRect button;
    QRect screen;
    QSize label;
    int heightNeeded = 0;
    int widthNeeded = 0;
    QString read;
    QString shown;
    bool splitsCharacter = false;
    whenModal(&scope, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        isBox = true;
        frame = box->frameGeometry();
        screen = box->screen()->availableGeometry();
        // The label is found by the object name QMessageBox gives its text label. If it is
        // missing, shown and read stay empty and the comparisons below fail.
        if (auto* l = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label = l->size();
            // The height the label needs at its current width, and its minimum width, are compared
            // with its real size below, so no part of the text is clipped.
            heightNeeded = l->heightForWidth(l->width());
            widthNeeded = l->minimumSizeHint().width();
            // What a screen reader gets as the label's name.
            read = QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
            shown = l->text();
            // Zero width spaces (U+200B) are allowed as break points in the shown text. One placed
            // before a combining mark or a low surrogate would split a character, so the loop
            // flags that case.
            for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
                if (shown.at(i) == QChar(0x200B) &&
                    (shown.at(i + 1).isMark() || shown.at(i + 1).isLowSurrogate())) {
                    splitsCharacter = true;
                }
            }
            // With the break points removed, the shown text must equal the message plus its full
            // stop.
            shown.remove(QChar(0x200B));
        }
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        // Without OK, rejecting still ends the box; the rect checks then fail instead of the test
        // hanging.
        if (!ok) {
            box->reject();
            return;
        }
        // The button rectangle is taken in global coordinates, the same coordinates as the
        // screen's available geometry it is checked against.
        button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    showErrorBox(&owner, message);
    QVERIFY(isBox);
    QVERIFY(!QApplication::activeModalWidget());
    // The whole frame, title bar included, must fit in the screen's available area.
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("box %1 by %2 on a screen %3 wide")
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(screen.width())));
    QVERIFY(screen.contains(button));
    QVERIFY2(widthNeeded <= label.width() && heightNeeded <= label.height(),
             qPrintable(QStringLiteral("the text needs %1 by %2, its label is %3 by %4")
                            .arg(widthNeeded)
                            .arg(heightNeeded)
                            .arg(label.width())
                            .arg(label.height())));
    QCOMPARE(shown, text);
    QVERIFY(!splitsCharacter);
    // The accessible name must carry no break characters, so a screen reader reads the message
    // exactly.
    QCOMPARE(read, text);
}

// Open is tried with a name that does not exist; Save is tried over an existing file, to show that
// no overwrite question comes up.
void PlatformTest::fileDialogIsRealDialog_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("open a name that does not exist") << int(FileDialog::Kind::Open) << false;
    QTest::newRow("save over an existing file") << int(FileDialog::Kind::Save) << true;
}

// No test answerer is set, so Execute opens a real QFileDialog. The callback records its setup,
// types the path and accepts.
void PlatformTest::fileDialogIsRealDialog() {
    QFETCH(int, kind);
    QFETCH(bool, fileExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("neu.cif"));
    if (fileExists) {
        writeFile(path, "ABC");
    }
    QWidget owner;
    FileDialog files(FileDialog::Kind(kind), &owner);
    const QString filter = QStringLiteral("Chiffredateien (*.cif)|*.cif|Textdatein (*.txt)|*.txt");
    files.setFilter(filter);

    QObject scope;
    QFileDialog* seen = nullptr;
    QStringList nameFilters;
    // The recorded values start at the opposite of what the checks expect, so a callback that
    // never runs fails them.
    bool confirmsOverwrite = true;
    bool native = true;
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    bool asked = false;
    bool typed = false;
    whenModal(&scope, [&](QWidget* modal) {
        auto* d = qobject_cast<QFileDialog*>(modal);
        if (!d) {
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        seen = d;
        nameFilters = d->nameFilters();
        confirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
        native = !d->testOption(QFileDialog::DontUseNativeDialog);
        fileMode = d->fileMode();
        acceptMode = d->acceptMode();
        // Any question the dialog asks on accepting is recorded and refused.
        whenModal(
            &scope,
            [&](QWidget* question) {
                asked = true;
                qobject_cast<QDialog*>(question)->reject();
            },
            d);
        // The operator types the name and presses the dialog's Open or
        // Save button.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            typed = true;
            edit->setText(path);
        }
        static_cast<QDialog*>(d)->accept();
        // If the dialog stays open, for example because it refused the name, reject ends it;
        // Execute then returns false and the row fails instead of hanging.
        if (d->isVisible()) {
            d->reject();
        }
    });
    QVERIFY(files.Execute());
    QVERIFY(seen);
    QVERIFY(typed);
    QCOMPARE(files.fileName(), path);
    QCOMPARE(nameFilters, FileDialog::toNameFilters(filter));
    // Overwrite confirmation is switched off, the non-native dialog is used, any file name is
    // allowed, and the accept mode follows the kind.
    QVERIFY(!confirmsOverwrite);
    QVERIFY(!native);
    QCOMPARE(fileMode, QFileDialog::AnyFile);
    QCOMPARE(acceptMode, kind == int(FileDialog::Kind::Open) ? QFileDialog::AcceptOpen
                                                             : QFileDialog::AcceptSave);
    QVERIFY(!asked);
    // Execute only picks the name, so the file exists afterwards only when the row created it.
    QCOMPARE(QFileInfo::exists(path), fileExists);

    // The next run offers the name confirmed last; a cancel keeps it.
    QString offered;
    QString offeredName;
    QString offeredFolder;
    whenModal(&scope, [&](QWidget* modal) {
        if (auto* d = qobject_cast<QFileDialog*>(modal)) {
            // The preselected file, the folder shown and the name edit's text must all come from
            // the name confirmed in the first run.
            offered = d->selectedFiles().value(0);
            offeredFolder = d->directory().absolutePath();
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                offeredName = edit->text();
            }
        }
        qobject_cast<QDialog*>(modal)->reject();
    });
    // The cancel makes Execute return false and leaves fileName as confirmed before.
    QVERIFY(!files.Execute());
    QCOMPARE(offered, path);
    QCOMPARE(offeredName, QStringLiteral("neu.cif"));
    QCOMPARE(offeredFolder, dir.path());
    QCOMPARE(files.fileName(), path);
}

// clicked names the button whose clicked signal must fire exactly once; every other button must
// stay silent, and an empty name means no button clicks.
void PlatformTest::mnemonicWithoutAlt_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("clicked");
    const int none = Qt::NoModifier;
    QTest::newRow("a on a key") << "keyB" << int(Qt::Key_A) << "a" << none << "keyA";
    QTest::newRow("A on a key") << "keyB" << int(Qt::Key_A) << "A" << int(Qt::ShiftModifier)
                                << "keyA";
    QTest::newRow("a on its own key") << "keyA" << int(Qt::Key_A) << "a" << none << "keyA";
    QTest::newRow("b on the mode button") << "mode" << int(Qt::Key_B) << "b" << none << "keyB";
    QTest::newRow("b on the exit button") << "exit" << int(Qt::Key_B) << "b" << none << "keyB";
    QTest::newRow("b on the space key") << "space" << int(Qt::Key_B) << "b" << none << "keyB";
    // A mnemonic letter whose key is disabled clicks nothing, not even the focused key.
    QTest::newRow("y while its key is disabled") << "keyA" << int(Qt::Key_Y) << "y" << none << "";
    QTest::newRow("J has no key") << "keyA" << int(Qt::Key_J) << "J" << int(Qt::ShiftModifier)
                                  << "";
    QTest::newRow("0 has no key") << "keyA" << int(Qt::Key_0) << "0" << none << "";
    // Some platforms keep the letter in the text of a chord.
    QTest::newRow("Ctrl+A is no typing")
        << "keyB" << int(Qt::Key_A) << "a" << int(Qt::ControlModifier) << "";
    QTest::newRow("Meta+A is no typing")
        << "keyB" << int(Qt::Key_A) << "a" << int(Qt::MetaModifier) << "";
    QTest::newRow("keypad 2 types 2")
        << "keyB" << int(Qt::Key_2) << "2" << int(Qt::KeypadModifier) << "key2";
    // Space is no mnemonic letter; the focused button handles it as usual and clicks itself.
    QTest::newRow("space presses the focused key")
        << "keyB" << int(Qt::Key_Space) << " " << none << "keyB";
}

void PlatformTest::mnemonicWithoutAlt() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, keyText);
    QFETCH(int, modifiers);
    QFETCH(QString, clicked);
    KeyWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    // Spies cover every button in the window: the four keys, the space key, exit and mode.
    for (auto* button : w.window.findChildren<QAbstractButton*>()) {
        spies[button->objectName()] =
            std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
    }
    QWidget* target = w.byName.at(focus);
    target->setFocus();
    // The explicit text lets a row pair a key with the text a platform would attach to it, as the
    // Ctrl and Meta rows do.
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key), keyText,
                        Qt::KeyboardModifiers(modifiers));
    for (auto& [name, spy] : spies) {
        QCOMPARE(spy->count(), name == clicked ? 1 : 0);
    }
}

// Focus in a text control keeps the typed letter there: the line edit gets "b", and the list
// selects its item "B".
void PlatformTest::mnemonicLeftToTextControls_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("value");
    QTest::newRow("line edit") << "edit" << QByteArray("text") << "b";
    QTest::newRow("list") << "list" << QByteArray("currentText") << "B";
}

void PlatformTest::mnemonicLeftToTextControls() {
    QFETCH(QString, focus);
    QFETCH(QByteArray, property);
    QFETCH(QString, value);
    KeyWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QSignalSpy clicksB(w.keyB, &QAbstractButton::clicked);
    QWidget* target = w.byName.at(focus);
    target->setFocus();
    QTest::keyClick(target, 'b');
    // The filter must not click keyB while a text control has focus.
    QCOMPARE(clicksB.count(), 0);
    QCOMPARE(target->property(property.constData()).toString(), value);
}

void PlatformTest::mnemonicWithAlt_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("focus on a key") << "keyB";
    QTest::newRow("focus in a line edit") << "edit";
    QTest::newRow("focus in a list") << "list";
}

// Alt with a letter clicks the letter's key wherever the focus is, text controls included.
void PlatformTest::mnemonicWithAlt() {
    QFETCH(QString, focus);
    KeyWindow w;
    w.window.show();
    // Qt delivers Alt shortcuts only to the active window, so the row waits until the window is
    // active.
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QSignalSpy clicksA(w.keyA, &QAbstractButton::clicked);
    QWidget* target = w.byName.at(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::AltModifier);
    // Qt clicks through animateClick, a moment later.
    QTRY_COMPARE(clicksA.count(), 1);
}

void PlatformTest::helpShowsFileFromTop() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The text is UTF-8 bytes. The 200 paragraphs that follow make the text taller than the
    // window, so it can scroll.
    QByteArray html = "<h1>Morvek</h1><p>Schl\xc3\xbcsselkarte w\xc3\xa4hlen</p>";
    for (int i = 0; i < 200; ++i) {
        html += "<p>Absatz " + QByteArray::number(i) + "</p>";
    }
    // The file is written in lower case and asked for in upper case, so the lookup in the search
    // folder must ignore case.
    writeFile(dir.filePath(QStringLiteral("morvek.hlp")), html);

    HelpViewer viewer;
    viewer.setSearchFolder(dir.path());
    viewer.showContents(QStringLiteral("MORVEK.HLP"));
    QTextBrowser* window = viewer.window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    // The window title is the name as asked for, not the name on disk.
    QCOMPARE(window->windowTitle(), QStringLiteral("MORVEK.HLP"));
    QVERIFY(window->toPlainText().contains(QStringLiteral("Schlüsselkarte wählen")));
    // The text must be rendered as HTML, not shown as source.
    QVERIFY(!window->toPlainText().contains(QStringLiteral("<h1>")));

    // The operator scrolls down, closes the window, the file changes: the next
    // call shows the new contents from the top.
    QScrollBar* bar = window->verticalScrollBar();
    // The scroll range appears only after layout, so the check polls.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    window->close();
    writeFile(dir.filePath(QStringLiteral("morvek.hlp")), "<p>Zweite Ausgabe</p>" + html);
    viewer.showContents(QStringLiteral("MORVEK.HLP"));
    // The viewer reuses its one window and reloads the file instead of opening a second window.
    QCOMPARE(viewer.window(), window);
    QVERIFY(window->isVisible());
    QVERIFY(window->toPlainText().startsWith(QStringLiteral("Zweite Ausgabe")));
    // Both the scroll bar and the caret must start at the top again after the reload.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(window->textCursor().position(), 0);
}

// An empty file value means that no Morvek.hlp exists.
void PlatformTest::helpReportsMissingFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("report");
    QTest::newRow("no such file") << ""
                                  << "cannot be found";
    QTest::newRow("no read permission") << "unpermitted"
                                        << "cannot be read";
    // Opens, but every read fails.
    QTest::newRow("read fails") << "failing"
                                << "cannot be read";
}

// other.hlp is there so the folder is not empty. Every failure must be reported inside the viewer
// window, with the asked name, and must not open an error box.
void PlatformTest::helpReportsMissingFile() {
    QFETCH(QString, file);
    QFETCH(QString, report);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("other.hlp")), "<p>x</p>");
    const QString path = dir.filePath(QStringLiteral("Morvek.hlp"));
    // The file is written with write permission only. A user who can still read it, such as root,
    // cannot test this case, so the row is skipped.
    if (file == u"unpermitted") {
        writeFile(path, "<p>geheim</p>", QFileDevice::WriteOwner);
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly)) {
            QSKIP("this user reads files without read permission");
        }
    } else if (file == u"failing") {
        // The link keeps the asked name while pointing at a file whose reads fail.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    }
    int boxes = 0;
    setErrorBoxHook([&](const QString&, const QString&) { ++boxes; });
    HelpViewer viewer;
    viewer.setSearchFolder(dir.path());
    viewer.showContents(QStringLiteral("MORVEK.HLP"));
    QVERIFY(viewer.window());
    QVERIFY(viewer.window()->isVisible());
    const QString shown = viewer.window()->toPlainText();
    QVERIFY2(shown.contains(report), qPrintable(shown));
    // The report must name the file; the check ignores case.
    QVERIFY2(shown.contains(QStringLiteral("MORVEK.HLP"), Qt::CaseInsensitive), qPrintable(shown));
    QCOMPARE(boxes, 0);
}

// Folders are relative to the temporary root, and an empty found means nothing may be found. The
// rows expect only absolute PATH entries to be searched, the first match to win, and names with a
// folder part or an empty name to find nothing.
void PlatformTest::findProgram_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    const QString converter = QStringLiteral("converter.exe");
    // files: folder and kind, "x" executable, "-" not executable, "d" a folder
    // of that name.
    QTest::newRow("in PATH") << "{bin}" << converter << QStringList{"bin:x"} << "bin";
    QTest::newRow("first PATH entry wins")
        << "{bin}:{bin2}" << converter << QStringList{"bin:x", "bin2:x"} << "bin";
    QTest::newRow("later entry when the first lacks it")
        << "{bin2}:{bin}" << converter << QStringList{"bin:x"} << "bin";
    QTest::newRow("not executable is passed over")
        << "{bin2}:{bin}" << converter << QStringList{"bin2:-", "bin:x"} << "bin";
    QTest::newRow("folder of that name is passed over")
        << "{bin2}:{bin}" << converter << QStringList{"bin2:d", "bin:x"} << "bin";
    QTest::newRow("not anywhere") << "{bin}:{bin2}" << converter << QStringList{} << "";
    QTest::newRow("dot entry is the current folder")
        << "." << converter << QStringList{"cwd:x"} << "";
    // Empty entries at both ends of PATH, with the program only in the current folder.
    QTest::newRow("empty entry is the current folder")
        << ":{bin2}:" << converter << QStringList{"cwd:x"} << "";
    QTest::newRow("relative entry lies below the current folder")
        << "sub" << converter << QStringList{"cwd/sub:x"} << "";
    QTest::newRow("name with a folder part")
        << "{bin}"
        << "./converter.exe" << QStringList{"cwd:x", "bin:x"} << "";
    QTest::newRow("absolute name") << "{bin}"
                                   << "{bin}/converter.exe" << QStringList{"bin:x"} << "";
    QTest::newRow("empty name") << "{bin}"
                                << "" << QStringList{"bin:x"} << "";
}

void PlatformTest::findProgram() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    const QString appDir = QCoreApplication::applicationDirPath();
    // findProgram looks beside the test program first (see findProgramPrefersProgramFolder), so a
    // converter.exe there would make every row find it.
    QVERIFY2(!QFileInfo::exists(appDir + QStringLiteral("/converter.exe")), qPrintable(appDir));

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const char* sub : {"bin", "bin2", "cwd", "cwd/sub"}) {
        QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
    }
    // An entry such as "cwd/sub:x" splits into the folder "cwd/sub" and the kind "x".
    for (const QString& entry : files) {
        const QString file =
            root.filePath(entry.section(u':', 0, 0) + QStringLiteral("/converter.exe"));
        const QString kindOf = entry.section(u':', 1);
        if (kindOf == u"d") {
            // A folder named converter.exe, which findProgram must not take for the program.
            QVERIFY(QDir().mkpath(file));
        } else {
            writeFile(file, "#!/bin/sh\n",
                      kindOf == u"x" ? kExecutable
                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // Replaces the placeholders with absolute folders under the temporary root, both in PATH and
    // in absolute names.
    const auto expand = [&](QString s) {
        return s.replace(QStringLiteral("{bin2}"), root.filePath(QStringLiteral("bin2")))
            .replace(QStringLiteral("{bin}"), root.filePath(QStringLiteral("bin")));
    };
    qputenv("PATH", expand(path).toLocal8Bit());
    // The current folder is cwd under the root, which the dot, empty and relative PATH entries
    // would point to.
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("cwd"))));

    const QString expected =
        found.isEmpty() ? QString() : root.filePath(found + QStringLiteral("/converter.exe"));
    // Qualified because the slot of the same name hides the namespace function.
    QCOMPARE(morvek::platform::findProgram(expand(name)), expected);
    // When nothing is found, startProgram must report failure as well.
    if (expected.isEmpty()) {
        QVERIFY(!startProgram(expand(name)));
    }
}

void PlatformTest::findProgramPrefersProgramFolder() {
    // The process id keeps the name unique, so the file beside the test program cannot clash with
    // another file.
    const QString name =
        QStringLiteral("platform-test-%1.exe").arg(QCoreApplication::applicationPid());
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QFile probe(besideProgram);
    if (!probe.open(QIODevice::WriteOnly)) {
        QSKIP("the program's folder is not writable");
    }
    probe.close();
    // The guard removes the file even when a later check ends the row early.
    const auto removeIt = qScopeGuard([&] { QFile::remove(besideProgram); });
    QVERIFY(probe.setPermissions(kExecutable));

    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    writeFile(bin.filePath(name), "#!/bin/sh\n", kExecutable);
    qputenv("PATH", bin.path().toLocal8Bit());
    // A program of the same name in PATH loses to the one in the program's folder.
    QCOMPARE(morvek::platform::findProgram(name), besideProgram);
}

void PlatformTest::startProgramStartsEveryTime() {
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString marker = bin.filePath(QStringLiteral("started"));
    // Each run of the script appends its argument count to the marker; the path is single-quoted
    // for the shell.
    writeFile(bin.filePath(QStringLiteral("converter.exe")),
              "#!/bin/sh\necho \"$#\" >> '" + marker.toLocal8Bit() + "'\n", kExecutable);
    qputenv("PATH", bin.path().toLocal8Bit());

    // Two starts in a row must both run, not be merged into one.
    QVERIFY(startProgram(QStringLiteral("converter.exe")));
    QVERIFY(startProgram(QStringLiteral("converter.exe")));
    const auto markerText = [&] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // One line per start, each saying the program got no arguments.
    QTRY_COMPARE(markerText(), QByteArray("0\n0\n"));
}

// The rows put the switch between 1000 and 1001 characters without a blank: 1000 A's keep word
// wrap, 1001 wrap anywhere. "ABC DE " repeated 2000 times is 14000 characters of short words and
// keeps word wrap.
void PlatformTest::memoWrapsLongRunsAnywhere_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anywhere");
    QTest::newRow("words") << QStringLiteral("Das ist ein Text\r\nmit Zeilen") << false;
    QTest::newRow("run of 1000") << QString(1000, QLatin1Char('A')) << false;
    QTest::newRow("run of 1001") << QString(1001, QLatin1Char('A')) << true;
    QTest::newRow("long run after words")
        << (QStringLiteral("kurz ") + QString(5000, QLatin1Char('Z'))) << true;
    QTest::newRow("long text of short words") << QStringLiteral("ABC DE ").repeated(2000) << false;
}

// Word wrap lays out a run without blanks in time with the square of its
// length, so such a text wraps anywhere; clearing brings word wrap back.
void PlatformTest::memoWrapsLongRunsAnywhere() {
    QFETCH(QString, text);
    QFETCH(bool, anywhere);
    Memo memo(/*wrapAnywhere=*/false, /*acceptsEnter=*/true);
    memo.replaceContent(text);
    QCOMPARE(memo.wordWrapMode() == QTextOption::WrapAnywhere, anywhere);
    QCOMPARE(memo.text(), text);
    // clearLines brings back WrapAtWordBoundaryOrAnywhere even after the window switched to
    // anywhere.
    memo.clearLines();
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // A paste lays the window out as a fill with the text it leaves does.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo.wordWrapMode() == QTextOption::WrapAnywhere, anywhere);
    QCOMPARE(memo.text(), text);

    // A window built with wrapAnywhere true stays in that mode even for a short text with blanks.
    Memo symbols(/*wrapAnywhere=*/true, /*acceptsEnter=*/false);
    symbols.replaceContent(QStringLiteral("kurz"));
    QCOMPARE(symbols.wordWrapMode(), QTextOption::WrapAnywhere);
}

// The rows show that line ends become CR LF, that text stops at the first NUL, that images and
// empty text add nothing, and that a read-only window takes nothing at all.
void PlatformTest::memoPaste_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("added"); // what the window's text gains
    QTest::newRow("no data") << "none"
                             << "" << false << "";
    QTest::newRow("image, no text") << "image"
                                    << "" << false << "";
    QTest::newRow("empty text") << "text"
                                << "" << false << "";
    QTest::newRow("plain text") << "text"
                                << "Klartext 42" << false << "Klartext 42";
    QTest::newRow("rich text") << "html"
                               << "Fett und klar" << false << "Fett und klar";
    QTest::newRow("rich text only") << "html only"
                                    << "Fett und klar" << false << "Fett und klar";
    QTest::newRow("line ends") << "text"
                               << "1\r2\n3\r\n4" << false << "1\r\n2\r\n3\r\n4";
    QTest::newRow("zero ends the text")
        << "text" << QStringLiteral("vor") + QChar(u'\0') + "nach" << false << "vor";
    QTest::newRow("read-only, plain text") << "text"
                                           << "Klartext" << true << "";
    QTest::newRow("read-only, no data") << "none"
                                        << "" << true << "";
}

// Every way in: the keys of the clipboard and a drop. Only plain text is
// taken, and only by an editable window; nothing else changes it.
void PlatformTest::memoPaste() {
    QFETCH(QString, kind);
    QFETCH(QString, payload);
    QFETCH(bool, readOnly);
    QFETCH(QString, added);
    const QString before = QStringLiteral("AB\r\nCD");
    // Each way of pasting gets a fresh, shown memo, so one way cannot leave text or a selection
    // behind for the next.
    for (const QString& how :
         {QStringLiteral("Ctrl+V"), QStringLiteral("Shift+Insert"), QStringLiteral("drop")}) {
        Memo memo(/*wrapAnywhere=*/false, /*acceptsEnter=*/true);
        memo.resize(300, 200);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.replaceContent(before);
        // Read-only is set after replaceContent, because the content is set in code and the flag
        // only has to block the paste.
        memo.setReadOnly(readOnly);
        pasteInto(memo, how, kind, payload);
        QVERIFY2(memo.text() == before + added,
                 qPrintable(how + QStringLiteral(": ") + memo.text()));
        if (!added.isEmpty()) {
            // After an insert, the caret must sit at the very end of the document.
            QCOMPARE(memo.textCursor().position(), memo.document()->characterCount() - 1);
        }
    }
}

// Positions count a line end as one, while the check counts CR LF as two characters. In "up to the
// limit", "AB" plus "C\nD" gives "ABC\r\nD", 6 characters, which passes limit 6, and the caret
// lands at 5. In "line ends of the window count", "A\r\nBC" has 5 characters and passes limit 5
// but not limit 4.
void PlatformTest::memoPasteCheck_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selectFrom"); // the selection, in the window's positions
    QTest::addColumn<int>("selectTo");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    QTest::newRow("up to the limit") << "AB" << 2 << 2 << "C\nD" << 6 << "ABC\r\nD" << 5;
    QTest::newRow("one above") << "AB" << 2 << 2 << "C\nD" << 5 << "AB" << 2;
    QTest::newRow("selection replaced") << "ABCDEF" << 2 << 4 << "xy" << 6 << "ABxyEF" << 4;
    QTest::newRow("line ends of the window count")
        << "A\r\nB" << 3 << 3 << "C" << 5 << "A\r\nBC" << 4;
    QTest::newRow("line ends of the window count, above")
        << "A\r\nB" << 3 << 3 << "C" << 4 << "A\r\nB" << 3;
}

// The check sees the size that the window would hold; a refusal keeps the
// window as it was and shows the error box once the paste is done.
void PlatformTest::memoPasteCheck() {
    QFETCH(QString, before);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    QFETCH(QString, pasted);
    QFETCH(int, limit);
    QFETCH(QString, after);
    QFETCH(int, caret);
    QStringList boxes;
    setErrorBoxHook([&](const QString&, const QString& text) { boxes << text; });
    Memo memo(/*wrapAnywhere=*/false, /*acceptsEnter=*/true);
    memo.replaceContent(before);
    // The check gets the size of the text after the paste and refuses it by throwing when
    // characters exceed the limit.
    memo.setPasteCheck([limit](const Memo::TextSize& result) {
        if (result.characters > static_cast<std::size_t>(limit)) {
            throw std::runtime_error("Zu lang");
        }
    });
    // The anchor goes to selectFrom and the caret to selectTo, so equal values leave a plain caret
    // with no selection.
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(selectFrom);
    cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    offerOnClipboard(QStringLiteral("text"), pasted);
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo.text(), after);
    QCOMPARE(memo.textCursor().position(), caret);
    // The box is compared only after pending events have run, because a refusal shows it after the
    // paste has finished.
    QCoreApplication::processEvents();
    // A refusal shows the exception's text with the full stop added; a paste that passes shows no
    // box.
    QCOMPARE(boxes, after == before ? QStringList{QStringLiteral("Zu lang.")} : QStringList{});
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
