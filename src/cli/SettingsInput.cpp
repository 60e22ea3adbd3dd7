#include "SettingsInput.h"

#include "Blanks.h"
#include "CliLog.h"
#include "FilterRange.h"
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
    // A range outside the ID is taken as the window's picker takes it, so that both clients
    // write the same file alike; a negative length stays for the check below to refuse.
    for (std::size_t i = 0; i < loaded.Filter.size(); ++i) {
        if (loaded.Filter[i].Length >= 0)
            loaded.Filter[i] =
                FilterRange::PickerFilter(loaded.Filter[i], RegisterMap::kFilterMax[i]);
    }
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
