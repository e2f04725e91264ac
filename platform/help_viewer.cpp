/*
 * Shows a help file in one QTextBrowser window that the viewer makes on first use and deletes with
 * itself. Each call finds the name in the search folder, with a case-blind fallback, reads it
 * afresh as UTF-8 HTML or says why it could not, then scrolls to the top and brings the window
 * forward.
 */
#include "platform/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTextCursor>

namespace morvek::platform {

namespace {

// The exact name first, then the first that differs only in case, since the
// original's file system did not tell them apart.
QString findWithoutCase(const QDir& dir, const QString& fileName) {
    // Files only, hidden ones too, sorted by name, so among several case-only matches the first in
    // that order wins.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (names.contains(fileName)) {
        return dir.filePath(fileName);
    }
    for (const QString& name : names) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0) {
            return dir.filePath(name);
        }
    }
    // Empty means not found, which showContents reports.
    return {};
}

} // namespace

HelpViewer::~HelpViewer() {
    // The QPointer is null once the window is deleted elsewhere, and deleting null does nothing.
    delete browser_;
}

void HelpViewer::showContents(const QString& fileName) {
    const QString folder = folder_.isEmpty() ? QCoreApplication::applicationDirPath() : folder_;
    if (!browser_) {
        browser_ = new QTextBrowser;
        browser_->resize(640, 480);
    }
    browser_->setWindowTitle(fileName);

    const QString path = findWithoutCase(QDir(folder), fileName);
    QFile file(path);
    if (path.isEmpty()) {
        browser_->setPlainText(QStringLiteral("The help file %1 cannot be found in %2.")
                                   .arg(fileName, QDir::toNativeSeparators(folder)));
    } else if (!file.open(QIODevice::ReadOnly)) {
        browser_->setPlainText(QStringLiteral("The help file %1 cannot be read: %2.")
                                   .arg(QDir::toNativeSeparators(path), file.errorString()));
    } else {
        // Read anew at every call: the contents are what the file holds now.
        const QByteArray bytes = file.readAll();
        // A read can stop part-way; the error state tells a short read from a whole one.
        if (file.error() != QFileDevice::NoError) {
            browser_->setPlainText(QStringLiteral("The help file %1 cannot be read: %2.")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
        } else {
            browser_->setHtml(QString::fromUtf8(bytes));
        }
    }

    // A reused window keeps its old position, so caret and both bars go back to the top left.
    browser_->moveCursor(QTextCursor::Start);
    browser_->verticalScrollBar()->setValue(0);
    browser_->horizontalScrollBar()->setValue(0);
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
}

} // namespace morvek::platform
