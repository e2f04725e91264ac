#include "platform/error_box.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>

#include <utility>

namespace morvek::platform {

namespace {

QString& titleStore() {
    static QString title;
    return title;
}

ErrorBoxHook& hookStore() {
    static ErrorBoxHook hook;
    return hook;
}

// A run without a blank wider than the box, such as a long file name, does
// not wrap, and the box grows past the screen. Zero-width spaces inside such
// a run let it break anywhere without a visible change.
QString breakableAnywhere(const QString& text) {
    constexpr qsizetype kLongestUnbroken = 24;
    QString shown;
    shown.reserve(text.size() * 2);
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > kLongestUnbroken && !c.isLowSurrogate() && !c.isMark()) {
            shown += QChar(0x200B);
        }
        shown += c;
    }
    return shown;
}

} // namespace

void setApplicationTitle(const QString& title) {
    titleStore() = title;
    // The name the window manager groups the windows by. Not the display
    // name: that would be appended to every window's caption.
    QGuiApplication::setApplicationName(title);
}

QString applicationTitle() {
    return titleStore();
}

void setErrorBoxHook(ErrorBoxHook hook) {
    hookStore() = std::move(hook);
}

void showErrorBox(QWidget* parent, const QString& message) {
    // The full stop is appended unconditionally, even after one the message
    // already ends with: that is how the box reads.
    const QString text = message + QLatin1Char('.');
    if (const ErrorBoxHook& hook = hookStore()) {
        hook(applicationTitle(), text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, applicationTitle(), breakableAnywhere(text),
                    QMessageBox::Ok, parent);
    // What a screen reader or an outside driver reads is the text itself.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setAccessibleName(text);
    }
    box.exec();
}

} // namespace morvek::platform
