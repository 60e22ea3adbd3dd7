// diff: the reader's settings against a settings file, for auditing readers in the field.
#include "cli/Commands.h"
#include "cli/ConnectedReader.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "cli/SettingsInput.h"
#include "config/model/ReaderConfigDiff.h"
#include "config/model/SettingMeanings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A code with its meaning ("2 (Germany)"), a number as it is, a text in quotes.
QByteArray shownValue(const QByteArray& key, const QByteArray& value) {
    // Text passes through readerText first, so a control byte in it appears as a tag and can't
    // disturb the terminal. The quotes keep an empty text visible as "".
    if (!IsNumericSetting(key))
        return '"' + readerText(value) + '"';
    const QByteArray meaning = SettingMeaning(key, value.toInt());
    return meaning.isEmpty() ? value : value + " (" + meaning + ")";
}
} // namespace

// Exit codes as diff and cmp give them: 0 equal, 1 different, 2 when no comparison was made.
int runDiff(const CommonOptions& options) {
    ReaderConfig wanted;
    // The file is loaded before the reader is opened, so a bad file ends the command without a
    // port being touched.
    if (!loadSettingsForReader(options.input, wanted, "nothing compared"))
        return kExitTrouble;
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitTrouble;
    ReaderConfig actual;
    if (!reader.readConfig(options, actual))
        return kExitTrouble;
    // The reader's settings go in first and the file's second; the output below labels d.Reader
    // and d.File on that basis.
    const QList<SettingDifference> differences = DiffReaderConfigs(actual, wanted);
    QByteArray result;
    if (options.json) {
        QJsonArray list;
        for (const auto& d : differences) {
            QJsonObject o{{"setting", QString::fromLatin1(d.Name)},
                          {"reader", QString::fromUtf8(readerText(d.Reader))},
                          {"file", QString::fromUtf8(readerText(d.File))}};
            // Text settings get no meaning keys, so whoever parses the JSON must expect them to be
            // absent. A number without a known meaning still has both, as empty strings.
            if (IsNumericSetting(d.Name)) {
                o.insert("readerMeaning",
                         QString::fromLatin1(SettingMeaning(d.Name, d.Reader.toInt())));
                o.insert("fileMeaning",
                         QString::fromLatin1(SettingMeaning(d.Name, d.File.toInt())));
            }
            list.append(o);
        }
        result = QJsonDocument(QJsonObject{{"equal", differences.isEmpty()}, {"differences", list}})
                     .toJson(QJsonDocument::Compact) +
                 '\n';
    } else {
        // Equal settings leave result empty here, so stdout gets nothing, while the JSON form
        // still gives an object with an empty list.
        for (const auto& d : differences)
            result += d.Name + ": reader " + shownValue(d.Name, d.Reader) + ", file " +
                      shownValue(d.Name, d.File) + "\n";
    }
    // Checked before the verdict: 0 or 1 must not be returned when the caller did not get the
    // whole list.
    if (!writeStdout(result))
        return kExitTrouble;
    reader.log.line(differences.isEmpty()
                        ? QByteArray("The reader holds the file's settings")
                        : QByteArray::number(differences.size()) + " setting(s) differ");
    return differences.isEmpty() ? kExitOk : kExitFailed;
}
