#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>

namespace morvek::platform {

// Stands in for the help viewer: a window of its own that shows the help
// file from its beginning. The name is matched without regard to case in the
// program's folder; a missing or unreadable file is reported in that window.
class HelpViewer {
public:
    HelpViewer() = default;
    // The viewer's window closes with its owner.
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    void showContents(const QString& fileName);
    QTextBrowser* window() const { return browser_; }

    // Where the help file is looked for; the program's folder unless a test
    // says otherwise.
    void setSearchFolder(const QString& folder) { folder_ = folder; }

private:
    QString folder_;
    QPointer<QTextBrowser> browser_;
};

} // namespace morvek::platform
