#include "SettingsFile.h"

#include "AtomicFile.h"

#include <QFile>

namespace {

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

bool OpenInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead, QString* error) {
    QFile file(szFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, file.errorString());
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return Fail(error, file.errorString());
    }
    ReadInfoText(text, cfg, bAutoRead);
    return true;
}
