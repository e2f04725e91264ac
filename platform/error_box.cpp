#include "platform/error_box.h"

#include <QGuiApplication>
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
    QMessageBox::critical(parent, applicationTitle(), text);
}

} // namespace morvek::platform
