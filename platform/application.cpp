/*
 * Keeps one help file name for the whole program and opens it in a given viewer.
 */
#include "platform/application.h"

namespace morvek::platform {

namespace {
QString& helpFileStore() {
    // Local static, so it is built on first use, whatever order globals start in.
    static QString name;
    return name;
}
} // namespace

void setApplicationHelpFile(const QString& name) {
    helpFileStore() = name;
}
QString applicationHelpFile() {
    return helpFileStore();
}
void helpContents(HelpViewer& viewer) {
    viewer.showContents(applicationHelpFile());
}

} // namespace morvek::platform
