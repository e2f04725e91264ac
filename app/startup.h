#pragma once

#include "editions/edition.h"
#include "panel/tform1.h"

#include <functional>
#include <memory>

namespace morvek {

// Splash shown and painted, application title and help file set, the main
// window created (its creation runs the maintenance key), the splash gone
// whatever happened. The caller runs the event loop. `whileSplashShown`, for
// tests, runs once the splash is on the screen, before anything else.
std::unique_ptr<TForm1> startUp(const Edition& edition,
                                const std::function<void(QWidget& splash)>& whileSplashShown = {});

} // namespace morvek
