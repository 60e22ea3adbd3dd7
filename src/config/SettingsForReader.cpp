#include "SettingsForReader.h"

#include "Blanks.h"
#include "ReaderConfigCheck.h"
#include "SettingsFile.h"

QList<QByteArray> LoadSettingsForReader(const QString& path, ReaderConfig& cfg, bool& bAutoRead,
                                        const QByteArray& shownName, const QByteArray& leftUndone) {
    const QByteArray name = shownName.isEmpty() ? path.toLocal8Bit() : shownName;
    ReaderConfig loaded = cfg;
    bool autoRead = bAutoRead;
    QString error;
    if (!OpenCompleteInfoFile(path, loaded, autoRead, &error))
        return {"cannot read " + name + ": " + error.toLocal8Bit() + "; " + leftUndone};
    // The blanks that fill a file's S/N column are no part of the S/N.
    for (CardConvert& entry : loaded.Convert)
        entry.CardSN = Blanks::Trim(entry.CardSN);
    QList<QByteArray> problems;
    for (const QByteArray& problem : ReaderConfigProblems(loaded))
        problems.append(name + ": " + problem);
    if (!problems.isEmpty()) {
        problems.append("refusing " + name + ": " + QByteArray::number(problems.size()) +
                        (problems.size() == 1 ? " value" : " values") +
                        " the reader cannot take; " + leftUndone);
        return problems;
    }
    cfg = loaded;
    bAutoRead = autoRead;
    return {};
}
