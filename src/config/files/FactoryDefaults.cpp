#include "config/files/FactoryDefaults.h"

#include "config/files/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList FactoryDefaults::folders() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // An installed program takes the installation's file, not a stray one in a system folder.
    QStringList out;
    if (!ProgramFolders::runsInstalled())
        out.append(programFolder);
#ifdef TKL482_DATA_DIR_FROM_BIN
    // Reached from the program's own folder, so an installation moved to another prefix
    // still finds its data.
    out.append(QDir::cleanPath(programFolder + QLatin1Char('/') +
                               QStringLiteral(TKL482_DATA_DIR_FROM_BIN)));
#endif
#ifdef TKL482_DATA_DIR
    out.append(QStringLiteral(TKL482_DATA_DIR));
#endif
    out.removeDuplicates();
    return out;
}

QString FactoryDefaults::path(const QStringList& folders) {
    const QString file = QString::fromLatin1(kFileName);
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(file);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return folders.isEmpty() ? file : QDir(folders.first()).filePath(file);
}
