#pragma once

#include "machine/machine.h"

namespace morvek {

// Places 1 and 2 move every symbol; place 1 drives place 3, place 2 drives
// place 4, and place 3, wherever it stands after its own move, drives place 5.
// Inline, so that a run of symbols keeps the positions in registers.
inline void interleavedStepping(const Machine& machine, Positions& positions) {
    forwardStep(positions, 1);
    backwardStep(positions, 2);
    if (notchFlag(machine, positions, 1)) {
        forwardStep(positions, 3);
    }
    if (notchFlag(machine, positions, 2)) {
        backwardStep(positions, 4);
    }
    if (notchFlag(machine, positions, 3)) {
        forwardStep(positions, 5);
    }
}

inline constexpr Stepping kInterleavedStepping = Machine::stage<interleavedStepping>();

} // namespace morvek
