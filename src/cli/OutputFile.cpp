#include "OutputFile.h"

#include <QSaveFile>
#include <cstdio>

bool writeFileAtomically(const QString& path, const QByteArray& contents, QByteArray& reason) {
    QSaveFile file(path);
    // flush() before commit(): commit() can report success for data that never reached the
    // disk (a full disk shows only when the buffer is written), and would then replace the
    // old file with a short one.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.flush() || !file.commit()) {
        file.cancelWriting();
        reason = "cannot write " + path.toLocal8Bit() + ": " + file.errorString().toLocal8Bit();
        return false;
    }
    return true;
}

void writeStdout(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
