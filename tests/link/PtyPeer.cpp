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
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    slavePath_ = QString::fromLocal8Bit(ptsname(master_));
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyPeer::readAvailable);
    retry_.setInterval(10);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { notifier_->setEnabled(true); });
}

PtyPeer::~PtyPeer() {
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
}

void PtyPeer::readAvailable() {
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            received_.append(buf, n);
            pending_.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EIO) {
            // No one has the slave open; look again shortly instead of spinning.
            notifier_->setEnabled(false);
            retry_.start();
        }
        break;
    }
    for (;;) {
        const auto start = pending_.indexOf('\x02');
        if (start < 0) {
            pending_.clear();
            return;
        }
        const auto end = pending_.indexOf('\r', start);
        if (end < 0) {
            pending_.remove(0, start);
            return;
        }
        const QByteArray frame = pending_.mid(start, end - start + 1);
        pending_.remove(0, end + 1);
        if (respond) {
            const QByteArray reply = respond(frame);
            if (!reply.isEmpty())
                write(reply);
        }
    }
}

void PtyPeer::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

void PtyPeer::writeLater(int ms, const QByteArray& bytes) {
    QTimer::singleShot(ms, this, [this, bytes] { write(bytes); });
}

int PtyPeer::lineSpeed() const {
    struct termios2 tio {};
    if (::ioctl(master_, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}
