// read, write and default: the whole configuration between the reader and settings files.
#include "cli/AllReaders.h"
#include "cli/Commands.h"
#include "cli/ConfigJson.h"
#include "cli/ConnectedReader.h"
#include "cli/Interrupt.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "cli/RecordFile.h"
#include "cli/SettingsInput.h"
#include "config/files/FactoryDefaults.h"
#include "config/files/ReaderBackup.h"
#include "config/files/SettingsFile.h"
#include "config/files/SettingsForReader.h"
#include "config/model/StringTableLine.h"
#include "config/reader/modTKL482.h"
#include "link/PortName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
// A file written without the window keeps the window's factory choice.
constexpr bool kAutoRead = true;
constexpr char kWriteNotice[] = "stopping once the write in progress has ended";
constexpr char kAtOnceLeaves[] = ", leaving the reader with part of the new settings";

// From here on Ctrl+C lets the write end, and a second one stops it where it stands.
void stopInTwoSteps(ConnectedReader& reader, const CommonOptions& options) {
    Interrupt::install(kWriteNotice, kAtOnceLeaves, options.progressInPlace);
    Interrupt::stopOnSecond(reader.link);
}

// Reports a write the session has logged: the NG line with port and step on stderr (saying so
// when the write was stopped in the middle), the record line, JSON on request.
int writeResult(bool ok, const ConnectedReader& reader, const CommonOptions& options,
                const char* ngLine, RecordFile& record) {
    const bool cutShort = !ok && Interrupt::stoppedAtOnce();
    QByteArray reason;
    if (!ok) {
        reason = reader.failure(ngLine);
        // A backup that could not be kept ended the command before anything was written.
        if (!reader.mod.BackupError.isEmpty())
            reason = portName(reader.link.CommPort()) + ": " + ngLine + ": " +
                     reader.mod.BackupError.toLocal8Bit();
        if (cutShort)
            reason += kCutShort;
        printError(reason);
    }
    // A reader written without its record is no success: the roll-out log lacks it.
    const bool recorded = record.append(
        {reader.id.portName, reader.id, ok, ok ? QByteArray() : reader.log.lastStep(), reason});
    if (options.json &&
        !writeStdout(QJsonDocument(QJsonObject{{"written", ok}}).toJson(QJsonDocument::Compact) +
                     '\n'))
        return kExitFailed;
    return ok && recorded ? kExitOk : kExitFailed;
}

// The same record to every reader at once, each through the write flow of a single reader:
// the same retries, the same read-back, the same "Write OK" or "Write NG" line.
int writeToAll(const ReaderConfig& cfg, const CommonOptions& options, bool factory,
               RecordFile& record) {
    return runOnAllReaders(
        options,
        [&](ConnectedReader& reader, const ReaderIdentity&, QByteArray& reason) {
            ReaderConfig mine = cfg;
            const bool quick = !options.full;
            if (factory ? reader.session.writeDefault(reader.mod, mine, quick)
                        : reader.session.writeRetrying(reader.mod, mine, quick, options.retries))
                return true;
            const char* ngLine = factory ? ReaderSession::kDefaultWriteNg : ReaderSession::kWriteNg;
            reason = reader.failure(ngLine);
            if (!reader.mod.BackupError.isEmpty())
                reason = reader.id.portName + ": " + ngLine + ": " +
                         reader.mod.BackupError.toLocal8Bit();
            return false;
        },
        kWriteNotice, &record);
}

// --record FILE, opened before any reader is touched; false after a line on stderr.
bool openRecord(const CommonOptions& options, const QByteArray& settingsName,
                const QByteArray& sha256, RecordFile& record) {
    if (options.record.isEmpty())
        return true;
    QByteArray reason;
    if (!record.open(options.record, reason)) {
        printError(reason + "; " + kNothingWritten);
        return false;
    }
    record.setSettings(settingsName, sha256);
    record.setStation(options.station);
    return true;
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
            if (!reader.session.read(reader.mod, cfg, !options.full)) {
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
    QByteArray text;
    if (options.json) {
        // JSON wherever the result goes: -o does not turn it back into a settings file.
        text = QJsonDocument(configToJson(cfg)).toJson(QJsonDocument::Indented);
    } else {
        const QString problem = InfoFileTextProblem(lines);
        if (!problem.isEmpty()) {
            printError("cannot write the settings: " + problem.toLocal8Bit());
            return kExitFailed;
        }
        text = InfoFileText(cfg, lines, kAutoRead);
    }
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
    QByteArray sha256;
    if (!loadSettingsForReader(options.input, cfg, kNothingWritten, &sha256))
        return kExitFailed;
    RecordFile record;
    if (!openRecord(options, options.input, sha256, record))
        return kExitFailed;
    if (options.all)
        return writeToAll(cfg, options, false, record);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    stopInTwoSteps(reader, options);
    const bool ok = reader.session.writeRetrying(reader.mod, cfg, !options.full, options.retries);
    return writeResult(ok, reader, options, ReaderSession::kWriteNg, record);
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
    RecordFile record;
    if (!openRecord(options, QFile::encodeName(file), sha256Of(file), record))
        return kExitFailed;
    if (options.all)
        return writeToAll(cfg, options, true, record);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    stopInTwoSteps(reader, options);
    const bool ok = reader.session.writeDefault(reader.mod, cfg, !options.full);
    return writeResult(ok, reader, options, ReaderSession::kDefaultWriteNg, record);
}

// A backup (its whole image goes back byte for byte, only onto a reader of the firmware serial
// number it names) or a settings file (written as by write). A backup is never written through
// its settings: a damaged one is refused whole.
int runRestore(const CommonOptions& options) {
    InputFile input;
    if (!readInputFile(options.input, input))
        return kExitFailed;
    const QByteArray& shown = input.shown;
    const ReaderBackup::FileRead file = ReaderBackup::fromText(input.bytes);
    const ReaderBackup::Parsed& backup = file.parsed;
    if (file.isBackup && !backup.ok()) {
        printError(shown + " is not a whole backup: " + backup.problem.toLocal8Bit() +
                   "; nothing written");
        return kExitFailed;
    }
    constexpr char kForceHint[] = " (--force writes it all the same); nothing written";
    if (file.isBackup && backup.header.romSN.isEmpty() && !options.force) {
        printError(shown + ": the backup names no firmware serial number" + kForceHint);
        return kExitFailed;
    }
    ReaderConfig cfg;
    if (!file.isBackup && !settingsForReader(input, cfg))
        return kExitFailed;
    RecordFile record;
    if (!openRecord(options, options.input, input.sha256, record))
        return kExitFailed;
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    if (file.isBackup) {
        // Readers of one firmware share its serial number; none at all matches nothing.
        const QByteArray& mine = reader.id.romSN;
        if (!options.force && (mine.isEmpty() || mine != backup.header.romSN)) {
            printError(reader.id.portName + ": the backup is of the reader " +
                       readerText(backup.header.romSN) + ", not of " +
                       (mine.isEmpty() ? QByteArray("a reader whose firmware serial number is "
                                                    "not known")
                                       : readerText(mine)) +
                       kForceHint);
            return kExitFailed;
        }
    }
    stopInTwoSteps(reader, options);
    if (file.isBackup) {
        const bool ok = reader.session.restoreImage(reader.mod, backup.image);
        return writeResult(ok, reader, options, ReaderSession::kRestoreNg, record);
    }
    const bool ok = reader.session.write(reader.mod, cfg, !options.full);
    return writeResult(ok, reader, options, ReaderSession::kWriteNg, record);
}
