#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QFileDevice;

// Writes a file whole or not at all. A regular file, or one that does not exist yet, is written
// into a temporary file in the same folder that replaces the target only after every byte was
// written, flushed and the file closed without an error; on any failure the previous file stays
// as it was and the temporary file goes. Special files cannot be replaced, so they are written in
// place: FIFOs, devices and terminals, and the names of open descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N), which write to that descriptor.
// With regularOnly, a special file or descriptor name is refused instead ("not a regular file"):
// opening a FIFO for writing waits for a reader, which a window must not do.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path, bool regularOnly = false);
    ~AtomicFile(); // a file that was not committed is dropped
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    bool write(const QByteArray& bytes);
    // Completes the file: flushed, closed and, for a regular file, moved over the target.
    bool commit();

    bool writesInPlace() const { return m_inPlace; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& reason);

    QString m_path;
    bool m_regularOnly = false;
    bool m_inPlace = false;
    std::unique_ptr<QFileDevice> m_file;
    QString m_error;
};

// The whole file in one call. False, with the reason in *error, when it could not be written.
bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error = nullptr,
                         bool regularOnly = false);
