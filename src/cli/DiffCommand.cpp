// diff: the reader's settings against a settings file, for auditing readers in the field.
#include "cli/AllReaders.h"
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
#include <atomic>

namespace {
// A code with its meaning ("2 (Germany)"), a number as it is, a text in quotes.
QByteArray shownValue(const QByteArray& key, const QByteArray& value) {
    if (!IsNumericSetting(key))
        return '"' + readerText(value) + '"';
    const QByteArray meaning = SettingMeaning(key, value.toInt());
    return meaning.isEmpty() ? value : value + " (" + meaning + ")";
}

// Every reader at once: one line per port, OK for a reader that holds the file; each that
// does not is NG and named on stderr with the settings that differ.
int diffAll(const CommonOptions& options, const ReaderConfig& wanted) {
    std::atomic<int> differing{0};
    int ng = 0;
    const int code = runOnAllReaders(
        options,
        [&](ConnectedReader& reader, const ReaderIdentity& id, QByteArray& reason) {
            ReaderConfig actual;
            if (!reader.session.read(reader.mod, actual, !options.full)) {
                reason = reader.failure(ReaderSession::kReadNg);
                return false;
            }
            const QList<SettingDifference> differences = DiffReaderConfigs(actual, wanted);
            if (differences.isEmpty())
                return true;
            ++differing;
            QByteArrayList names;
            for (const auto& d : differences)
                names.append(d.Name);
            reason = id.portName + ": " + QByteArray::number(differences.size()) +
                     " setting(s) differ from the file: " + names.join(", ");
            return false;
        },
        nullptr, nullptr, kExitTrouble, &ng);
    // Readers that could all be compared and some differ: 1, as for one reader.
    if (code == kExitTrouble && ng > 0 && ng == differing.load())
        return kExitFailed;
    return code;
}
} // namespace

// Exit codes as diff and cmp give them: 0 equal, 1 different, 2 when no comparison was made.
int runDiff(const CommonOptions& options) {
    ReaderConfig wanted;
    if (!loadSettingsForReader(options.input, wanted, "nothing compared"))
        return kExitTrouble;
    if (options.all)
        return diffAll(options, wanted);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitTrouble;
    ReaderConfig actual;
    if (!reader.readConfig(options, actual))
        return kExitTrouble;
    const QList<SettingDifference> differences = DiffReaderConfigs(actual, wanted);
    QByteArray result;
    if (options.json) {
        QJsonArray list;
        for (const auto& d : differences) {
            QJsonObject o{{"setting", QString::fromLatin1(d.Name)},
                          {"reader", QString::fromUtf8(readerText(d.Reader))},
                          {"file", QString::fromUtf8(readerText(d.File))}};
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
        for (const auto& d : differences)
            result += d.Name + ": reader " + shownValue(d.Name, d.Reader) + ", file " +
                      shownValue(d.Name, d.File) + "\n";
    }
    if (!writeStdout(result))
        return kExitTrouble;
    reader.log.line(differences.isEmpty()
                        ? QByteArray("The reader holds the file's settings")
                        : QByteArray::number(differences.size()) + " setting(s) differ");
    return differences.isEmpty() ? kExitOk : kExitFailed;
}
