#pragma once

#include "config/reader/ReaderSession.h"

#include <QByteArray>
#include <mutex>

// --record FILE: one line of JSON for every reader written, appended to FILE and on its way to
// the disk as soon as that reader is done, so that the records of several stations (or runs)
// can be put together into one roll-out log. Each line goes out in one write to a file opened
// for appending, so that processes recording into one file do not mix their lines.
class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens FILE (the command line's bytes), created when missing; false with the reason.
    bool open(const QByteArray& name, QByteArray& reason);
    bool isOpen() const { return m_fd >= 0; }

    // The settings written to every reader: the file's name as given and its SHA-256.
    void setSettings(const QByteArray& name, const QByteArray& sha256Hex) {
        m_settingsName = name;
        m_sha256 = sha256Hex;
    }

    struct Entry {
        QByteArray port; // COM3
        ReaderIdentity id;
        bool ok = false;
        QByteArray failedStep; // the step line where an NG write stopped
        QByteArray reason;     // the NG line
    };
    // From any thread. False, after a line on stderr, when the line could not be written.
    bool append(const Entry& entry);

private:
    int m_fd = -1;
    QByteArray m_name;
    QByteArray m_settingsName;
    QByteArray m_sha256;
    std::mutex m_mutex;
};
