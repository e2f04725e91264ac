#include "app/startup.h"

#include "app/tstart.h"
#include "platform/application.h"
#include "platform/error_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

namespace morvek {

namespace {

// Long enough for a window manager to frame and map the splash, short
// enough that a display which never exposes it delays start-up only a little.
constexpr int kSplashMapLimitMs = 1000;

// Shows `window` and waits, at most `limitMs`, until the window system has
// mapped it, then paints it at once. No event loop need run.
void showPainted(QWidget& window, int limitMs) {
    window.show();
    // Under a window manager the window is mapped only once the manager has
    // framed it; until then anything painted is lost, and no event loop runs
    // yet that would paint it on the expose.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QApplication::processEvents();
        const QWindow* handle = window.windowHandle();
        if (!handle || handle->isExposed() || clock.elapsed() >= limitMs) {
            break;
        }
        QThread::msleep(2);
    }
    window.repaint();
    // Sends the painting to the display and waits until it has taken it.
    QGuiApplication::sync();
}

} // namespace

std::unique_ptr<TForm1> startUp(const Edition& edition,
                                const std::function<void(QWidget& splash)>& whileSplashShown) {
    auto splash = std::make_unique<TStart>();
    showPainted(*splash, kSplashMapLimitMs);
    if (whileSplashShown) {
        whileSplashShown(*splash);
    }

    platform::setApplicationTitle(QString::fromUtf8(common::kApplicationTitle));
    platform::setApplicationHelpFile(QString::fromUtf8(common::kHelpFileAtStart));
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(edition);
    splash.reset();
    return form;
}

} // namespace morvek
