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
#include "config/model/StringTableLine.h"
#include "config/reader/modTKL482.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
// A file written without the window keeps the window's factory choice.
constexpr bool kAutoRead = true;
// Complete text with its own program name and newline, since it goes to Interrupt::install and not
// through printError. writeToAll uses this form too: readers with a log prefix draw no progress
// line.
constexpr char kWriteNotice[] =
    "tkl482ctl: stopping once the write in progress has ended (Ctrl+C again stops at once, "
    "leaving the reader with part of the new settings)\n";
// The same, starting on a line of its own below a progress line.
constexpr char kWriteNoticeBelowProgress[] =
    "\ntkl482ctl: stopping once the write in progress has ended (Ctrl+C again stops at once, "
    "leaving the reader with part of the new settings)\n";
constexpr char kCutShort[] = ": stopped at once, the reader holds part of the new settings";

// From here on Ctrl+C lets the write end, and a second one stops it where it stands.
void stopInTwoSteps(ConnectedReader& reader, const CommonOptions& options) {
    // Called once the reader is connected and before its write starts, so the two-step stop does
    // not cover the search for the reader.
    Interrupt::install(options.progressInPlace ? kWriteNoticeBelowProgress : kWriteNotice);
    Interrupt::stopOnSecond(reader.link);
}

// Reports a write the session has logged: the NG line with port and step on stderr (saying so
// when the write was stopped in the middle), the record line, JSON on request.
int writeResult(bool ok, const ConnectedReader& reader, const CommonOptions& options,
                const char* ngLine, RecordFile& record) {
    // Success wins: a write that ended well is reported as written even if the second Ctrl+C came
    // in meanwhile.
    const bool cutShort = !ok && Interrupt::stoppedAtOnce();
    QByteArray reason;
    if (!ok) {
        reason = reader.failure(ngLine);
        if (cutShort)
            reason += kCutShort;
        printError(reason);
    }
    // Recorded before stdout is tried, so a failing stdout does not cost the record line. Step and
    // reason are empty for a success.
    record.append(
        {reader.id.portName, reader.id, ok, ok ? QByteArray() : reader.log.lastStep(), reason});
    if (options.json &&
        !writeStdout(QJsonDocument(QJsonObject{{"written", ok}}).toJson(QJsonDocument::Compact) +
                     '\n'))
        return kExitFailed;
    if (cutShort)
        return Interrupt::exitCode();
    return ok ? kExitOk : kExitFailed;
}

// The same record to every reader at once.
int writeToAll(const ReaderConfig& cfg, const CommonOptions& options, const char* ngLine,
               RecordFile& record) {
    return runOnAllReaders(
        options,
        [&](ConnectedReader& reader, const ReaderIdentity&, QByteArray& reason) {
            // Each thread works on its own copy, so nothing SetTKL482Info does to the settings
            // reaches the other readers.
            ReaderConfig mine = cfg;
            if (reader.mod.SetTKL482Info(mine, !options.full))
                return true;
            reason = reader.failure(ngLine);
            return false;
        },
        kWriteNotice, &record);
}

// --record FILE, opened before any reader is touched; false after a line on stderr.
bool openRecord(const CommonOptions& options, const QByteArray& settingsName,
                const QByteArray& sha256, RecordFile& record) {
    // Without --record the file stays closed, and the callers pass it on all the same.
    if (options.record.isEmpty())
        return true;
    QByteArray reason;
    if (!record.open(options.record, reason)) {
        printError(reason + "; nothing written");
        return false;
    }
    record.setSettings(settingsName, sha256);
    return true;
}

} // namespace

// With --all each reader's settings go to a file in the folder, named after its port; otherwise
// one reader's go to stdout or the -o file. With --all, --json shapes the summary and not the
// files, which stay settings files.
int runRead(const CommonOptions& options) {
    if (options.all) {
        const QString folder = QFile::decodeName(options.output);
        // Tested before any port is opened, so a missing folder costs no reading time and ends as
        // a usage error.
        if (options.output.isEmpty() || !plainFileName(options.output) ||
            !QFileInfo(folder).isDir()) {
            printError("read --all needs -o with an existing folder for the files");
            return kExitUsage;
        }
        // No write notice is passed, so Ctrl+C is not put into two steps for a read.
        return runOnAllReaders(options, [&](ConnectedReader& reader, const ReaderIdentity& id,
                                            QByteArray& reason) {
            ReaderConfig cfg;
            if (!reader.mod.GetTKL482Info(cfg, !options.full)) {
                reason = reader.failure(ReaderSession::kReadNg);
                return false;
            }
            // The port name keeps the threads' files apart: COM3 gives COM3.txt.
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
        // Asked before anything is written: settings the file form cannot hold end here, leaving
        // stdout and the -o file untouched. JSON has no such test.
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

// Settings are loaded and the record file opened before any port is touched, so a bad file or an
// unusable record leaves the readers as they were.
int runWrite(const CommonOptions& options) {
    ReaderConfig cfg;
    QByteArray sha256;
    if (!loadSettingsForReader(options.input, cfg, "nothing written", &sha256))
        return kExitFailed;
    RecordFile record;
    if (!openRecord(options, options.input, sha256, record))
        return kExitFailed;
    if (options.all)
        return writeToAll(cfg, options, ReaderSession::kWriteNg, record);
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
    // openDefault fills this in as well, but the writes below do not take it.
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
        return writeToAll(cfg, options, ReaderSession::kDefaultWriteNg, record);
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    stopInTwoSteps(reader, options);
    const bool ok = reader.session.writeDefault(reader.mod, cfg, !options.full);
    return writeResult(ok, reader, options, ReaderSession::kDefaultWriteNg, record);
}

// A backup (its whole image goes back byte for byte) or a settings file (written as by write).
int runRestore(const CommonOptions& options) {
    const QByteArray shown = printable(options.input);
    QFile file(QFile::decodeName(options.input));
    QByteArray text;
    // The tests run in this order through ||: the name, the opening, the size, then read errors.
    // Reading one byte past the limit tells a too long file without loading it whole: with the 1
    // MiB of the message, 1048576 bytes pass, while a longer file yields 1048577 and is refused.
    if (!plainFileName(options.input) || !file.open(QIODevice::ReadOnly) ||
        (text = file.read(kMaxInfoFileSize + 1)).size() > kMaxInfoFileSize ||
        file.error() != QFileDevice::NoError) {
        // QFile has no error of its own when the name was refused or the file is too long, so
        // those two get a fixed text.
        const QByteArray why = file.error() != QFileDevice::NoError
                                   ? file.errorString().toLocal8Bit()
                                   : QByteArray("not a file of at most 1 MiB");
        printError("cannot read " + shown + ": " + why + "; nothing written");
        return kExitFailed;
    }
    // An image found in the text selects the restore; without one the file is loaded again by name
    // as settings, through the same loader as in runWrite.
    const std::optional<QByteArray> image = ReaderBackup::imageFromText(text);
    ReaderConfig cfg;
    if (!image && !loadSettingsForReader(options.input, cfg, "nothing written"))
        return kExitFailed;
    RecordFile record;
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    stopInTwoSteps(reader, options);
    // The image goes back whole, so neither cfg nor the Quick mode flag plays a part.
    if (image) {
        const bool ok = reader.session.restoreImage(reader.mod, *image);
        return writeResult(ok, reader, options, ReaderSession::kRestoreNg, record);
    }
    const bool ok = reader.session.write(reader.mod, cfg, !options.full);
    return writeResult(ok, reader, options, ReaderSession::kWriteNg, record);
}
