#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace morvek::platform {

// The application object's settings that the rest of the program reads.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// A test answers the error box through this hook instead of the real
// QMessageBox; an empty hook restores the real box.
using ErrorBoxHook = std::function<void(const QString& caption, const QString& text)>;
void setErrorBoxHook(ErrorBoxHook hook);

// The standard error box: caption the application title, text the message
// with "." appended, error icon. A long word (a file name) wraps anywhere, so
// the box fits the screen.
void showErrorBox(QWidget* parent, const QString& message);

// Runs a handler; an exception ends it where it stands and is shown in the
// error box, so none crosses the event loop.
template <typename F> void guarded(QWidget* parent, F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        showErrorBox(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorBox(parent, QStringLiteral("Unknown error"));
    }
}

} // namespace morvek::platform
