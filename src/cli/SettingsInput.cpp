#include "SettingsInput.h"

#include "Blanks.h"
#include "CliLog.h"
#include "ReaderConfigCheck.h"
#include "SettingsFile.h"

bool loadSettingsForReader(const QString& path, ReaderConfig& cfg) {
    const QByteArray name = path.toLocal8Bit();
    ReaderConfig loaded;
    bool autoRead = true;
    QString error;
    if (!OpenCompleteInfoFile(path, loaded, autoRead, &error)) {
        printError("cannot read " + name + ": " + error.toLocal8Bit() + "; nothing written");
        return false;
    }
    // The blanks that fill a file's S/N column are no part of the S/N (the window trims them
    // too).
    for (CardConvert& entry : loaded.Convert)
        entry.CardSN = Blanks::Trim(entry.CardSN);
    const QList<QByteArray> problems = ReaderConfigProblems(loaded);
    if (!problems.isEmpty()) {
        for (const QByteArray& problem : problems)
            printError(name + ": " + problem);
        printError("refusing " + name + ": " + QByteArray::number(problems.size()) +
                   (problems.size() == 1 ? " value" : " values") +
                   " the reader cannot take; nothing written");
        return false;
    }
    cfg = loaded;
    return true;
}
