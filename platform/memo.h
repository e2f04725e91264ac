#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>

namespace morvek::platform {

// A text window with the line semantics of the original's memo: lines are
// joined by CR LF and every added line ends with CR LF.
class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    // wrapAnywhere: for texts without blanks, which word wrap lays out slowly.
    // acceptsEnter: false makes Enter and Return do nothing in the window.
    Memo(bool wrapAnywhere, bool acceptsEnter, QWidget* parent = nullptr);

    void clearLines();
    void addLine(const QString& line);
    // The whole text, line ends as CR LF.
    QString text() const;

    // Empties the window, inserts `text` at the caret as one insertion, and
    // leaves the caret at the end, in view. A word-wrap window wraps a text
    // that holds a run longer than any word anywhere, until it is cleared,
    // filled again or pasted into.
    void replaceContent(const QString& text);
    // replaceContent, for a text that the window has not held yet: raises
    // std::bad_alloc, with the window unchanged, where the memory that the
    // text needs once laid out cannot be had. (Qt's layout cannot recover
    // from running out of memory part-way.)
    void replaceContentIfRoom(const QString& text);

    struct TextSize {
        std::size_t characters;
        std::size_t lines;
    };
    // Whether the memory that texts of these sizes need once laid out, each in
    // a window of its own, can be had now.
    static bool roomToLayOut(std::initializer_list<TextSize> texts);

    // Runs before a paste or drop changes an editable window, with the size
    // of the text that the window would then hold (characters with CR LF
    // line ends); raising refuses it: the window keeps its text and the
    // error box shows the error once the event is done.
    using PasteCheck = std::function<void(const TextSize& result)>;
    void setPasteCheck(PasteCheck check);

    // The same end state as replaceContent(full), but when the window still
    // holds exactly what the last showText put there and `full` extends it,
    // only the new tail is inserted.
    void showText(const QString& full);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A paste (keys, middle click, menu) and a drop: only plain text, only
    // into an editable window, replacing the selection as typing does, line
    // ends and layout as a fill does.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Word wrap, unless the window wraps anywhere or its text has a run that
    // no word is as long as.
    void fitWrapMode(const QString& text);

    bool wrapAnywhere_;
    bool acceptsEnter_;
    PasteCheck pasteCheck_;
    // A drop that moves text within the window: Qt has taken the text out
    // before it is put in again, so it must not be refused.
    bool movingWithin_ = false;
    // Every change of the content counts, the window's own and the
    // operator's; showText appends only while nothing has changed since it
    // put shown_ there.
    quint64 changes_ = 0;
    quint64 changesWhenShown_ = 0;
    bool hasShown_ = false;
    QString shown_;
};

} // namespace morvek::platform
