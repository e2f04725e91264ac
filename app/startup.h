#pragma once

#include "editions/edition.h"
#include "panel/tform1.h"

#include <memory>

namespace morvek {

// Splash shown and painted, application title and help file set, the main
// window created (its creation runs the maintenance key), the splash gone
// whatever happened. The caller runs the event loop.
std::unique_ptr<TForm1> startUp(const Edition& edition);

} // namespace morvek
