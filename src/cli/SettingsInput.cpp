#include "SettingsInput.h"

#include "CliLog.h"
#include "SettingsForReader.h"

bool loadSettingsForReader(const QString& path, ReaderConfig& cfg) {
    bool autoRead = true;
    const QList<QByteArray> problems = LoadSettingsForReader(path, cfg, autoRead);
    for (const QByteArray& problem : problems)
        printError(problem);
    return problems.isEmpty();
}
