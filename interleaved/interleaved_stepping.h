#pragma once

#include "machine/machine.h"

namespace morvek {

// Places 1 and 2 move every symbol; place 1 drives place 3, place 2 drives
// place 4, and place 3, wherever it stands after its own move, drives place 5.
void interleavedStepping(const Machine& machine, Positions& positions);

} // namespace morvek
