/*
 * One step of the positions per symbol: the two fixed moves come first, and each notch test reads
 * positions already changed above it, so one call can move place 3 and then place 5.
 */
#include "interleaved/interleaved_stepping.h"

namespace morvek {

void interleavedStepping(const Machine& machine, Positions& positions) {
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

} // namespace morvek
