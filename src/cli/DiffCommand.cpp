// diff: the reader's settings against a settings file, for auditing readers in the field.
#include "Commands.h"
#include "ConnectedReader.h"
#include "OutputFile.h"
#include "PrintableText.h"
#include "ReaderConfigDiff.h"
#include "SettingsInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

int runDiff(const CommonOptions& options) {
    ReaderConfig wanted;
    if (!loadSettingsForReader(options.input, wanted))
        return kExitFailed;
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    ReaderConfig actual;
    if (!reader.readConfig(options, actual))
        return kExitFailed;
    const QList<SettingDifference> differences = DiffReaderConfigs(actual, wanted);
    if (options.json) {
        QJsonArray list;
        for (const auto& d : differences)
            list.append(QJsonObject{{"setting", QString::fromLatin1(d.Name)},
                                    {"reader", QString::fromLocal8Bit(printable(d.Reader))},
                                    {"file", QString::fromLocal8Bit(printable(d.File))}});
        writeStdout(
            QJsonDocument(QJsonObject{{"equal", differences.isEmpty()}, {"differences", list}})
                .toJson(QJsonDocument::Compact) +
            '\n');
    } else {
        QByteArray text;
        for (const auto& d : differences)
            text += d.Name + ": reader \"" + printable(d.Reader) + "\", file \"" +
                    printable(d.File) + "\"\n";
        writeStdout(text);
    }
    reader.log.line(differences.isEmpty()
                        ? QByteArray("The reader holds the file's settings")
                        : QByteArray::number(differences.size()) + " setting(s) differ");
    return differences.isEmpty() ? kExitOk : kExitFailed;
}
