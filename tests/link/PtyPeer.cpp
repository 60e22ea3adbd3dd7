/*
 * Plays the far end of a pseudo-terminal without blocking the test's event loop. A notifier on the
 * master calls readAvailable, which drains the descriptor, logs the raw bytes and cuts them into
 * STX ... CR frames. Each frame goes to the respond callback, if one is set, and a non-empty
 * answer goes straight back through write.
 */
#include "PtyPeer.h"

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

// glibc's <stdlib.h> pseudo-terminal calls, declared here to keep <termios.h> (which
// clashes with <asm/termbits.h>) out of this file.
extern "C" {
int posix_openpt(int flags);
int grantpt(int fd);
int unlockpt(int fd);
char* ptsname(int fd);
}

PtyPeer::PtyPeer() {
    // Without O_NONBLOCK the read loop in readAvailable would hang once the line is drained.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyPeer::readAvailable);
    m_retry.setInterval(10);
    m_retry.setSingleShot(true);
    // If the slave is still closed, the next read fails with EIO again and restarts this timer.
    connect(&m_retry, &QTimer::timeout, this, [this] { m_notifier->setEnabled(true); });
}

PtyPeer::~PtyPeer() {
    // The notifier goes first, so it never watches a closed descriptor.
    m_notifier.reset();
    if (m_probe >= 0)
        ::close(m_probe);
    if (m_master >= 0)
        ::close(m_master);
}

void PtyPeer::readAvailable() {
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_received.append(buf, n);
            m_pending.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EIO) {
            // No one has the slave open; look again shortly instead of spinning.
            m_notifier->setEnabled(false);
            m_retry.start();
        }
        break;
    }
    for (;;) {
        const auto start = m_pending.indexOf('\x02');
        if (start < 0) {
            m_pending.clear();
            return;
        }
        const auto end = m_pending.indexOf('\r', start);
        if (end < 0) {
            // Noise before the STX is dropped; the unfinished frame waits for the next call.
            m_pending.remove(0, start);
            return;
        }
        const QByteArray frame = m_pending.mid(start, end - start + 1);
        m_pending.remove(0, end + 1);
        if (respond) {
            const QByteArray reply = respond(frame);
            if (!reply.isEmpty())
                write(reply);
        }
    }
}

// Returns only when everything is written or a real error drops the rest; on a full line it keeps
// trying, holding up the event loop.
void PtyPeer::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

void PtyPeer::writeLater(int ms, const QByteArray& bytes) {
    QTimer::singleShot(ms, this, [this, bytes] { write(bytes); });
}

// Returns -1 when the slave cannot be opened or queried.
qsizetype PtyPeer::unreadByProgram() {
    if (m_probe < 0)
        m_probe = ::open(m_slavePath.toLocal8Bit().constData(),
                         O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int count = 0;
    if (m_probe < 0 || ::ioctl(m_probe, FIONREAD, &count) != 0)
        return -1;
    return count;
}

int PtyPeer::lineSpeed() const {
    struct termios2 tio {};
    if (::ioctl(m_master, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}
