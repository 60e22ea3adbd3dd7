#include "OutputFile.h"

#include "AtomicFile.h"

#include <cstdio>

bool writeOutputFile(const QString& path, const QByteArray& contents, QByteArray& reason) {
    QString error;
    if (!writeFileAtomically(path, contents, &error)) {
        reason = "cannot write " + path.toLocal8Bit() + ": " + error.toLocal8Bit();
        return false;
    }
    return true;
}

void writeStdout(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
