#include "config/files/SettingsForReader.h"

#include "config/files/SettingsFile.h"
#include "config/model/Blanks.h"
#include "config/model/FilterRange.h"
#include "config/model/ReaderConfigCheck.h"
#include "config/model/RegisterMap.h"

QList<QByteArray> LoadSettingsForReader(const QString& path, ReaderConfig& cfg, bool& bAutoRead,
                                        const QByteArray& shownName, const QByteArray& leftUndone,
                                        InfoFileKind kind) {
    const QByteArray name = shownName.isEmpty() ? path.toLocal8Bit() : shownName;
    ReaderConfig loaded = cfg;
    bool autoRead = bAutoRead;
    QString error;
    if (!OpenCompleteInfoFile(path, loaded, autoRead, &error, kind))
        return {"cannot read " + name + ": " + error.toLocal8Bit() + "; " + leftUndone};
    // The blanks that fill a file's S/N column are no part of the S/N.
    for (CardConvert& entry : loaded.Convert)
        entry.CardSN = Blanks::Trim(entry.CardSN);
    // A negative length stays for the check below to refuse.
    for (std::size_t i = 0; i < loaded.Filter.size(); ++i) {
        if (loaded.Filter[i].Length >= 0)
            loaded.Filter[i] =
                FilterRange::PickerFilter(loaded.Filter[i], RegisterMap::kFilterMax[i]);
    }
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
