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
#include <QFileInfo>
#include <QJsonDocument>

namespace {
// A file written without the window keeps the window's factory choice.
constexpr bool kAutoRead = true;

// Reports a write the session has logged: JSON on request, the NG line on stderr.
int writeResult(bool ok, const CommonOptions& options, const char* ngLine) {
    if (options.json)
        writeStdout(QJsonDocument(QJsonObject{{"written", ok}}).toJson(QJsonDocument::Compact) +
                    '\n');
    if (!ok) {
        printError(ngLine);
        return kExitFailed;
    }
    return kExitOk;
}

// The same record to every reader at once.
int writeToAll(const ReaderConfig& cfg, const CommonOptions& options) {
    return runOnAllReaders(options,
                           [&](ConnectedReader& reader, const ReaderIdentity&, QByteArray& reason) {
                               ReaderConfig mine = cfg;
                               if (reader.mod.SetTKL482Info(mine, !options.full))
                                   return true;
                               reason = ReaderSession::kWriteNg;
                               return false;
                           });
}
} // namespace

int runRead(const CommonOptions& options) {
    if (options.all) {
        if (options.output.isEmpty() || !QFileInfo(options.output).isDir()) {
            printError("read --all needs -o with an existing folder for the files");
            return kExitUsage;
        }
        return runOnAllReaders(options, [&](ConnectedReader& reader, const ReaderIdentity& id,
                                            QByteArray& reason) {
            ReaderConfig cfg;
            if (!reader.mod.GetTKL482Info(cfg, !options.full)) {
                reason = ReaderSession::kReadNg;
                return false;
            }
            const QString path =
                QDir(options.output).filePath(QString::fromLatin1(id.portName) + ".txt");
            QString error;
            if (!SaveInfoFile(path, cfg, StringTable::LinesFromConfig(cfg), kAutoRead, &error)) {
                reason = "cannot write " + path.toLocal8Bit() + ": " + error.toLocal8Bit();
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
    if (!options.output.isEmpty()) {
        QString error;
        if (!SaveInfoFile(options.output, cfg, lines, kAutoRead, &error)) {
            printError("cannot write " + options.output.toLocal8Bit() + ": " + error.toLocal8Bit());
            return kExitFailed;
        }
    } else if (options.json) {
        writeStdout(QJsonDocument(configToJson(cfg)).toJson(QJsonDocument::Indented));
    } else {
        const QString problem = InfoFileTextProblem(lines);
        if (!problem.isEmpty()) {
            printError("cannot write the settings: " + problem.toLocal8Bit());
            return kExitFailed;
        }
        writeStdout(InfoFileText(cfg, lines, kAutoRead));
    }
    return kExitOk;
}

int runWrite(const CommonOptions& options) {
    ReaderConfig cfg;
    if (!loadSettingsForReader(options.input, cfg))
        return kExitFailed;
    if (options.all)
        return writeToAll(cfg, options);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    const bool ok = reader.session.write(reader.mod, cfg, !options.full);
    return writeResult(ok, options, ReaderSession::kWriteNg);
}

int runDefault(const CommonOptions& options) {
    // The factory file lies beside the program, wherever it was started from.
    const QString file = FactoryDefaults::path();
    CliLog log(options.quiet);
    ReaderConfig cfg;
    bool autoRead = kAutoRead;
    QList<QByteArray> problems;
    if (!ReaderSession::openDefault(file, cfg, autoRead, problems, &log)) {
        for (const QByteArray& problem : problems)
            printError(problem);
        return kExitFailed;
    }
    if (options.all)
        return writeToAll(cfg, options);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    const bool ok = reader.session.writeDefault(reader.mod, cfg, !options.full);
    return writeResult(ok, options, ReaderSession::kDefaultWriteNg);
}
