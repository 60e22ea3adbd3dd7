#include "config/files/ProgramFolders.h"

#include "base/ApplicationTitle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace ProgramFolders {

namespace {
// The system's own program trees: whoever runs a program there, root included, it is not
// the user's folder.
bool inSystemTree(const QString& folder) {
    for (const char* tree : {"/usr", "/opt", "/bin", "/sbin", "/snap"}) {
        const QString t = QString::fromLatin1(tree);
        if (folder == t || folder.startsWith(t + QLatin1Char('/')))
            return true;
    }
    return false;
}
} // namespace

bool runsInstalled(const QString& programFolder, const QString& dataFromProgram) {
    if (programFolder.isEmpty())
        return false;
    const QFileInfo info(programFolder);
    const QString folder = info.canonicalFilePath().isEmpty() ? QDir::cleanPath(programFolder)
                                                              : info.canonicalFilePath();
    if (inSystemTree(folder))
        return true;
    if (!dataFromProgram.isEmpty() && QFileInfo(QDir(folder).filePath(dataFromProgram)).isDir())
        return true;
#ifdef Q_OS_UNIX
    // Another user's folder (or root's, seen by a user) is never this user's to write.
    if (info.exists() && info.ownerId() != static_cast<uint>(::geteuid()))
        return true;
#endif
    return false;
}

bool runsInstalled() {
#ifdef TKL482_DATA_DIR_FROM_BIN
    const QString dataFromProgram = QStringLiteral(TKL482_DATA_DIR_FROM_BIN);
#else
    const QString dataFromProgram;
#endif
    return runsInstalled(QCoreApplication::applicationDirPath(), dataFromProgram);
}

QString userConfigFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return base + QLatin1Char('/') + QString::fromLatin1(kApplicationTitle);
}

} // namespace ProgramFolders
