#pragma once

#include "platform/help_viewer.h"

#include <QString>

namespace morvek::platform {

// The application object's help file, handed to the help viewer by the
// help command.
void setApplicationHelpFile(const QString& name);
QString applicationHelpFile();

// Opens the application's help file at its contents.
void helpContents(HelpViewer& viewer);

} // namespace morvek::platform
