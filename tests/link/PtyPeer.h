#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

// The far end of a pseudo-terminal, played by a test: the program opens the slave as
// its serial port, the test reads and writes the master. Runs in the test's event loop,
// so it answers while the link waits.
class PtyPeer : public QObject {
    Q_OBJECT
public:
    PtyPeer();
    ~PtyPeer() override;

    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Called with every complete frame (STX ... CR) the program sends, and with the
    // raw dump request; the returned bytes are written back at once.
    std::function<QByteArray(const QByteArray& frame)> respond;

    // Everything received so far.
    QByteArray received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    void write(const QByteArray& bytes);
    // Writes after a delay, from the event loop.
    void writeLater(int ms, const QByteArray& bytes);

    // Bytes on their way to the program that it has not read yet. The first call opens a second
    // handle on the program's end to look; make it before the program opens its port.
    qsizetype unreadByProgram();

    // Line speed the program set, as the terminal reports it.
    int lineSpeed() const;

private:
    void readAvailable();

    int m_master = -1;
    int m_probe = -1; // the program's end, only looked at
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry; // the master reports a hang-up while nobody has the slave open
    QByteArray m_received;
    QByteArray m_pending;
};
