#pragma once

#include <QWidget>

namespace morvek::platform {

// Makes every push button, radio button and other widget with a `click()`
// slot inside `container`, up to the window that holds them (call it before
// the controls are made, as Qt keeps the first interface it hands out), answer
// an accessibility press at once and click right after from the event loop:
// one click per press, in the order pressed, exactly as a mouse click does.
// Qt's own interface for buttons clicks through an animation about 100 ms
// later, so a quick run of presses from an outside driver would come out as
// one click. Name, role and state stay what Qt reports for such a control; a
// widget that is no button gains the press action it lacked.
void pressAtOnceIn(QWidget* container);

} // namespace morvek::platform
