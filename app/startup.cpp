#include "app/startup.h"

#include "app/tstart.h"
#include "platform/application.h"
#include "platform/error_box.h"

#include <QApplication>

namespace morvek {

std::unique_ptr<TForm1> startUp(const Edition& edition) {
    auto splash = std::make_unique<TStart>();
    splash->show();
    // No event loop runs yet: map the window and paint it now.
    QApplication::processEvents();
    splash->repaint();
    QApplication::processEvents();

    platform::setApplicationTitle(QString::fromUtf8(common::kApplicationTitle));
    platform::setApplicationHelpFile(QString::fromUtf8(common::kHelpFileAtStart));
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(edition);
    splash.reset();
    return form;
}

} // namespace morvek
