// read, write and default: the whole configuration between the reader and settings files.
#include "AllReaders.h"
#include "Commands.h"
#include "ConfigJson.h"
#include "ConnectedReader.h"
#include "FactoryDefaults.h"
#include "OutputFile.h"
#include "SettingsFile.h"
#include "SettingsInput.h"
#include "StringTableLine.h"
#include "modTKL482.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
// A file written without the window keeps the window's factory choice.
constexpr bool kAutoRead = true;

int writeConfig(ConnectedReader& reader, ReaderConfig& cfg, const CommonOptions& options,
                const char* okLine, const char* ngLine) {
    const bool ok = reader.mod.SetTKL482Info(cfg, !options.full);
    reader.log.line(ok ? okLine : ngLine);
    if (!ok)
        printError(reader.failure(ngLine));
    if (options.json &&
        !writeStdout(QJsonDocument(QJsonObject{{"written", ok}}).toJson(QJsonDocument::Compact) +
                     '\n'))
        return kExitFailed;
    return ok ? kExitOk : kExitFailed;
}

// The same record to every reader at once.
int writeToAll(const ReaderConfig& cfg, const CommonOptions& options, const char* ngLine) {
    return runOnAllReaders(options,
                           [&](ConnectedReader& reader, const ReaderIdentity&, QByteArray& reason) {
                               ReaderConfig mine = cfg;
                               if (reader.mod.SetTKL482Info(mine, !options.full))
                                   return true;
                               reason = reader.failure(ngLine);
                               return false;
                           });
}
} // namespace

int runRead(const CommonOptions& options) {
    if (options.all) {
        const QString folder = QFile::decodeName(options.output);
        if (options.output.isEmpty() || !plainFileName(options.output) ||
            !QFileInfo(folder).isDir()) {
            printError("read --all needs -o with an existing folder for the files");
            return kExitUsage;
        }
        return runOnAllReaders(options, [&](ConnectedReader& reader, const ReaderIdentity& id,
                                            QByteArray& reason) {
            ReaderConfig cfg;
            if (!reader.mod.GetTKL482Info(cfg, !options.full)) {
                reason = reader.failure("Get TKL482 Information NG");
                return false;
            }
            const QString path = QDir(folder).filePath(QString::fromLatin1(id.portName) + ".txt");
            QString error;
            if (!SaveInfoFile(path, cfg, StringTable::LinesFromConfig(cfg), kAutoRead, &error)) {
                reason = id.portName + ": cannot write " + QFile::encodeName(path) + ": " +
                         error.toLocal8Bit();
                return false;
            }
            return true;
        });
    }
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    ReaderConfig cfg;
    if (!reader.readConfig(options, cfg))
        return kExitFailed;
    const auto lines = StringTable::LinesFromConfig(cfg);
    if (options.json && options.output.isEmpty())
        return writeStdout(QJsonDocument(configToJson(cfg)).toJson(QJsonDocument::Indented))
                   ? kExitOk
                   : kExitFailed;
    const QString problem = InfoFileTextProblem(lines);
    if (!problem.isEmpty()) {
        printError("cannot write the settings: " + problem.toLocal8Bit());
        return kExitFailed;
    }
    const QByteArray text = InfoFileText(cfg, lines, kAutoRead);
    if (options.output.isEmpty())
        return writeStdout(text) ? kExitOk : kExitFailed;
    QByteArray reason;
    if (!writeOutputFile(options.output, text, reason)) {
        printError(reason);
        return kExitFailed;
    }
    return kExitOk;
}

int runWrite(const CommonOptions& options) {
    ReaderConfig cfg;
    if (!loadSettingsForReader(options.input, cfg))
        return kExitFailed;
    if (options.all)
        return writeToAll(cfg, options, "Write NG");
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    return writeConfig(reader, cfg, options, "Write OK", "Write NG");
}

int runDefault(const CommonOptions& options) {
    // The factory file lies beside the program, wherever it was started from.
    const QString file = FactoryDefaults::path();
    CliLog log(options.quiet);
    ReaderConfig cfg;
    if (!loadSettingsForReader(QFile::encodeName(file), cfg)) {
        log.line("Open TKL482 Default Info From File NG!");
        return kExitFailed;
    }
    if (options.all)
        return writeToAll(cfg, options, "Write Default Info NG");
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    reader.log.line("Open TKL482 Default Info From File OK!");
    return writeConfig(reader, cfg, options, "Write Default Info OK", "Write Default Info NG");
}
