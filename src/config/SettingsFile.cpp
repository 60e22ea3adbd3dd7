#include "SettingsFile.h"

#include <QFile>
#include <QSaveFile>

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
    const QByteArray text = InfoFileText(cfg, lines, bAutoRead);
    QSaveFile file(szFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return Fail(error, file.errorString());
    }
    // The buffered data goes out only at flush; commit() does not look at a flush that fails
    // inside it (a full disk would still replace the old file), so flush here and check.
    if (file.write(text) != text.size() || !file.flush()) {
        const QString message = file.errorString();
        file.cancelWriting();
        file.commit(); // drops the temporary file
        return Fail(error, message);
    }
    if (!file.commit()) {
        return Fail(error, file.errorString());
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
