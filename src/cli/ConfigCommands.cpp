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

// Reports a write the session has logged: JSON on request, the NG line with port and step on
// stderr.
int writeResult(bool ok, const ConnectedReader& reader, const CommonOptions& options,
                const char* ngLine) {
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
                reason = reader.failure(ReaderSession::kReadNg);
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
        return writeToAll(cfg, options, ReaderSession::kWriteNg);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    const bool ok = reader.session.write(reader.mod, cfg, !options.full);
    return writeResult(ok, reader, options, ReaderSession::kWriteNg);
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
        return writeToAll(cfg, options, ReaderSession::kDefaultWriteNg);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    const bool ok = reader.session.writeDefault(reader.mod, cfg, !options.full);
    return writeResult(ok, reader, options, ReaderSession::kDefaultWriteNg);
}
