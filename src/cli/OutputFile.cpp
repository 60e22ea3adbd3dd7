#include "OutputFile.h"

#include <QSaveFile>
#include <cstdio>

bool writeFileAtomically(const QString& path, const QByteArray& contents, QByteArray& reason) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        reason = "cannot write " + path.toLocal8Bit() + ": " + file.errorString().toLocal8Bit();
        return false;
    }
    return true;
}

void writeStdout(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
