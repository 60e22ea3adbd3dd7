#include "base/ApplicationTitle.h"
#include "config/files/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

// Windows: a program under one of the system's program folders (Program Files, the Windows
// folder) is installed and keeps its files in the user's profile (%APPDATA%); a copy anywhere
// else (an unpacked portable folder) keeps TKL482.ini beside itself when it may write there.
namespace ProgramFolders {

namespace {
QStringList systemTrees() {
    QStringList trees;
    for (const char* variable :
         {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            trees.append(QDir::cleanPath(QDir::fromNativeSeparators(value)));
    }
    return trees;
}
} // namespace

bool runsInstalled(const QString& programFolder, const QString&) {
    if (programFolder.isEmpty())
        return false;
    const QFileInfo info(programFolder);
    const QString folder = info.canonicalFilePath().isEmpty() ? QDir::cleanPath(programFolder)
                                                              : info.canonicalFilePath();
    for (const QString& tree : systemTrees()) {
        if (folder.compare(tree, Qt::CaseInsensitive) == 0 ||
            folder.startsWith(tree + QLatin1Char('/'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool runsInstalled() {
    return runsInstalled(QCoreApplication::applicationDirPath(), QString());
}

QString userConfigFolder() {
    // Where the per-user settings store lives too: %APPDATA%\TKL482.
    const QString title = QString::fromLatin1(kApplicationTitle);
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, title, title);
    return QFileInfo(store.fileName()).absolutePath();
}

} // namespace ProgramFolders
