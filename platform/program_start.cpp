#include "platform/program_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace morvek::platform {

namespace {

QString executableIn(const QString& folder, const QString& name) {
    const QFileInfo info(QDir(folder), name);
    if (info.isFile() && info.isExecutable()) {
        return info.absoluteFilePath();
    }
    return {};
}

} // namespace

QString findProgram(const QString& bareName) {
    // A name with a folder part would be looked up relative to the current
    // folder, which is never searched.
    if (bareName.isEmpty() || bareName.contains(QLatin1Char('/'))) {
        return {};
    }
    if (QString found = executableIn(QCoreApplication::applicationDirPath(), bareName);
        !found.isEmpty()) {
        return found;
    }
    const QStringList entries = qEnvironmentVariable("PATH").split(QLatin1Char(':'));
    for (const QString& entry : entries) {
        // Empty and relative entries name the current folder or lie below it.
        if (entry.isEmpty() || QDir::isRelativePath(entry)) {
            continue;
        }
        if (QString found = executableIn(entry, bareName); !found.isEmpty()) {
            return found;
        }
    }
    return {};
}

bool startProgram(const QString& bareName) {
    const QString path = findProgram(bareName);
    if (path.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(path, {}, QString());
}

} // namespace morvek::platform
