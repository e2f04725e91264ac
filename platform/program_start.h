#pragma once

#include <QString>

namespace morvek::platform {

// Starts a program by bare name, detached, with no arguments, shown
// normally, not waited for. Looked up in the program's own folder, then in
// the absolute folders of PATH, never in the current folder. Returns whether
// a start was asked for; callers that report nothing may ignore it.
bool startProgram(const QString& bareName);

// The path startProgram would run, empty when none is found.
QString findProgram(const QString& bareName);

} // namespace morvek::platform
