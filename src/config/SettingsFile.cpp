#include "SettingsFile.h"

#include "AtomicFile.h"

#include <QFile>

namespace {

// Returning false lets a caller report and leave in one statement, also behind ||.
bool Fail(QString* error, const QString& message) {
    if (error) {
        *error = message;
    }
    return false;
}

} // namespace

bool SaveInfoFile(const QString& szFileName, const ReaderConfig& cfg,
                  const QList<StringTableEntryLine>& lines, bool bAutoRead, QString* error) {
    QString message = InfoFileTextProblem(lines);
    if (!message.isEmpty()) {
        return Fail(error, message);
    }
    if (!writeFileAtomically(szFileName, InfoFileText(cfg, lines, bAutoRead), &message)) {
        return Fail(error, message);
    }
    return true;
}

namespace {

// The whole file, or false when it cannot be read or is larger than a settings file can be.
// A FIFO or device reports no size, so at most one byte beyond the limit is read to tell.
bool ReadWhole(const QString& szFileName, QByteArray& text, QString* error) {
    QFile file(szFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, file.errorString());
    }
    const QString tooLarge = QStringLiteral("larger than %1 KiB, which no settings file is")
                                 .arg(kMaxInfoFileSize / 1024);
    if (file.size() > kMaxInfoFileSize) {
        return Fail(error, tooLarge);
    }
    text = file.read(kMaxInfoFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        return Fail(error, file.errorString());
    }
    if (text.size() > kMaxInfoFileSize) {
        return Fail(error, tooLarge);
    }
    return true;
}

} // namespace

bool OpenInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead, QString* error) {
    QByteArray text;
    if (!ReadWhole(szFileName, text, error)) {
        return false;
    }
    ReadInfoText(text, cfg, bAutoRead);
    return true;
}

bool OpenCompleteInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead,
                          QString* error) {
    QByteArray text;
    if (!ReadWhole(szFileName, text, error)) {
        return false;
    }
    ReaderConfig read = cfg;
    bool autoRead = bAutoRead;
    InfoFileKeys keys;
    ReadInfoText(text, read, autoRead, &keys);
    if (!keys.General) {
        return Fail(error, QStringLiteral("no [General] section, so no settings"));
    }
    const QStringList missing = MissingInfoFileKeys(keys);
    if (!missing.isEmpty()) {
        return Fail(error,
                    QStringLiteral("settings missing: ") + missing.join(QStringLiteral(", ")));
    }
    cfg = read;
    bAutoRead = autoRead;
    return true;
}
