#include "platform/memo.h"

#include "platform/error_box.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cstdlib>
#include <exception>
#include <new>
#include <utility>

namespace morvek::platform {

namespace {

// The document keeps one kind of line break; CR LF and a lone CR are line
// breaks as well, as in the files the windows are filled from. One pass:
// QString::replace of a two-character string takes time with the square of
// the text's length.
QString toDocumentText(const QString& text) {
    if (!text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    const QChar* const end = text.constData() + text.size();
    for (const QChar* p = text.constData(); p != end; ++p) {
        if (*p == QLatin1Char('\r')) {
            *o++ = QLatin1Char('\n');
            if (p + 1 != end && p[1] == QLatin1Char('\n')) {
                ++p;
            }
        } else {
            *o++ = *p;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

// Word wrap looks for the end of the word on every line it lays out, so a
// run without a blank takes time with the square of its length (a loaded
// cipher text of a million symbols: 40 s). A run this long is no word and
// breaks anywhere in either mode.
constexpr qsizetype kLongestWord = 1000;

bool hasRunLongerThanWord(const QString& text) {
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            run = 0;
        } else if (++run > kLongestWord) {
            return true;
        }
    }
    return false;
}

// Qt's text layout does not survive running out of memory (it writes
// through an allocation that failed), so the room that a text needs once it
// is laid out is asked for before the window is touched. Measured on Qt 6.4:
// about 45 bytes per character of a long line, about 60 more per line.
constexpr std::size_t kLaidOutBytesPerChar = 64;
constexpr std::size_t kLaidOutBytesPerLine = 128;
constexpr std::size_t kLaidOutMargin = std::size_t{16} << 20;

std::size_t linesOf(const QString& text) {
    std::size_t lines = 0;
    const QChar* const end = text.constData() + text.size();
    for (const QChar* p = text.constData(); p != end; ++p) {
        // CR LF, a lone CR and a lone LF each end one line.
        lines += *p == QLatin1Char('\n') ||
                 (*p == QLatin1Char('\r') && (p + 1 == end || p[1] != QLatin1Char('\n')));
    }
    return lines;
}

// The text of a paste: the plain text where one is offered, else the plain
// text of offered rich text; it ends at the first zero, as a loaded file's
// text does.
QString plainTextOf(const QMimeData& source) {
    QString text;
    if (source.hasText()) {
        text = source.text();
    } else if (source.hasHtml()) {
        text = QTextDocumentFragment::fromHtml(source.html()).toPlainText();
    }
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0) {
        text.truncate(zero);
    }
    return text;
}

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// A document text's size as Memo::text() gives it: every break is CR LF.
Memo::TextSize sizeAsText(const QString& documentText) {
    std::size_t breaks = 0;
    for (const QChar c : documentText) {
        breaks += isLineBreak(c);
    }
    return {static_cast<std::size_t>(documentText.size()) + breaks, breaks};
}

} // namespace

Memo::Memo(bool wrapAnywhere, bool acceptsEnter, QWidget* parent)
    : QPlainTextEdit(parent), wrapAnywhere_(wrapAnywhere), acceptsEnter_(acceptsEnter) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Word wrap lays out a long text without blanks very slowly.
    setWordWrapMode(wrapAnywhere ? QTextOption::WrapAnywhere
                                 : QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An undo history would keep a copy of every insertion of a growing text.
    setUndoRedoEnabled(false);
    // Tab and Shift+Tab move on to the next control, as in every window of
    // the machine; no text window takes a tab character.
    setTabChangesFocus(true);
    // Any change, the program's or the operator's, ends showText's right to
    // append to what it showed.
    connect(document(), &QTextDocument::contentsChange, this, [this] { ++changes_; });
}

void Memo::fitWrapMode(const QString& text) {
    if (wrapAnywhere_) {
        return;
    }
    const QTextOption::WrapMode mode = hasRunLongerThanWord(text)
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) {
        setWordWrapMode(mode);
    }
}

void Memo::clearLines() {
    clear();
    fitWrapMode(QString());
}

void Memo::addLine(const QString& line) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // A last line without its line end gets one first, so the new line
    // stands on a line of its own.
    const bool lastLineOpen = !document()->lastBlock().text().isEmpty();
    QString inserted;
    inserted.reserve(line.size() + 2);
    if (lastLineOpen) {
        inserted += QLatin1Char('\n');
    }
    inserted += toDocumentText(line);
    inserted += QLatin1Char('\n');
    cursor.insertText(inserted);
}

QString Memo::text() const {
    // The raw text keeps no-break spaces, which the plain text turns into
    // blanks; both kinds of break inside the document are line ends.
    const QString raw = document()->toRawText();
    QString result;
    result.reserve(raw.size() + raw.size() / 8);
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n')) {
            result += QLatin1String("\r\n");
        } else {
            result += c;
        }
    }
    return result;
}

void Memo::replaceContent(const QString& text) {
    clear();
    fitWrapMode(text);
    // A line that is laid out forgets its layout unless it keeps a cache, and
    // placing the caret on it then works it all out again: a third of the
    // time of a long line.
    document()->firstBlock().layout()->setCacheEnabled(true);
    insertPlainText(toDocumentText(text));
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

bool Memo::roomToLayOut(std::initializer_list<TextSize> texts) {
    std::size_t need = kLaidOutMargin;
    for (const TextSize& t : texts) {
        need += t.characters * kLaidOutBytesPerChar + t.lines * kLaidOutBytesPerLine;
    }
    // volatile: the allocation is the point, so it must not be optimised away.
    void* volatile probe = std::malloc(need);
    const bool room = probe != nullptr;
    std::free(probe);
    return room;
}

void Memo::replaceContentIfRoom(const QString& text) {
    if (!roomToLayOut({{static_cast<std::size_t>(text.size()), linesOf(text)}})) {
        throw std::bad_alloc();
    }
    replaceContent(text);
}

void Memo::showText(const QString& full) {
    const qsizetype old = shown_.size();
    // A CR that ended the last text and the LF that now follows it are one
    // line end together, which an appended tail would split into two.
    const bool splitsLineEnd = full.size() > old && shown_.endsWith(QLatin1Char('\r')) &&
                               full.at(old) == QLatin1Char('\n');
    const bool extends = hasShown_ && changes_ == changesWhenShown_ && full.size() >= old &&
                         !splitsLineEnd && full.startsWith(shown_);
    if (extends) {
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::End);
        if (full.size() > old) {
            cursor.insertText(toDocumentText(full.mid(old)));
        }
        setTextCursor(cursor);
        ensureCursorVisible();
    } else {
        replaceContent(full);
    }
    shown_ = full;
    changesWhenShown_ = changes_;
    hasShown_ = true;
}

void Memo::setPasteCheck(PasteCheck check) {
    pasteCheck_ = std::move(check);
}

bool Memo::canInsertFromMimeData(const QMimeData* source) const {
    return !isReadOnly() && source != nullptr && (source->hasText() || source->hasHtml());
}

void Memo::insertFromMimeData(const QMimeData* source) {
    // Never handed on to the base class: Qt 6.4's
    // QWidgetTextControl::insertFromMimeData reads the first of the offered
    // formats without looking whether there is one, and an empty clipboard
    // or an unowned X selection offers none.
    if (isReadOnly() || source == nullptr) {
        return;
    }
    const QString pasted = toDocumentText(plainTextOf(*source));
    if (pasted.isEmpty()) {
        return;
    }
    QTextCursor cursor = textCursor();
    // The whole text as the paste would leave it, so that the check and the
    // layout see what a fill with it would.
    const QString raw = document()->toRawText();
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = cursor.selectionEnd();
    QString result;
    try {
        result.reserve(raw.size() - (end - start) + pasted.size());
        result.append(QStringView(raw).left(start));
        result.append(pasted);
        result.append(QStringView(raw).mid(end));
        if (pasteCheck_ && !movingWithin_) {
            pasteCheck_(sizeAsText(result));
        }
    } catch (const std::exception& e) {
        // Shown once the event is done: a drop must end before a modal box
        // runs an event loop of its own.
        const QString message = QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(
            this, [this, message] { showErrorBox(window(), message); }, Qt::QueuedConnection);
        return;
    }
    fitWrapMode(result);
    // As in replaceContent: a long line keeps its layout for the caret.
    cursor.block().layout()->setCacheEnabled(true);
    cursor.insertText(pasted);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::dropEvent(QDropEvent* event) {
    const QObject* source = event->source();
    movingWithin_ = event->dropAction() == Qt::MoveAction && source != nullptr &&
                    (source == this || source == viewport());
    QPlainTextEdit::dropEvent(event);
    movingWithin_ = false;
}

void Memo::keyPressEvent(QKeyEvent* event) {
    if (!acceptsEnter_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace morvek::platform
