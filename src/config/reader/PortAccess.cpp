/*
 * Explains why a serial device would not open: who holds its lock file, and which group the user
 * would need. On Unix the lock is found by file name in a fixed list of folders, and the group
 * comes from the device's mode bits and owner. The process's own groups are compared with those on
 * record for the user, to tell a missing membership from an old login. On other systems both
 * answers are empty.
 */
#include "config/reader/PortAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif

namespace PortAccess {

#ifdef Q_OS_UNIX
namespace {
// The folders the serial port layer keeps its lock files in, in the order it looks at them.
const char* const kLockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                    "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                    "/var/lock/lockdev", "/run/lock"};

// The lock file's name: the device without /dev/, each / made _.
QString lockName(const QString& device) {
    // "/dev/ttyUSB0" gives "LCK..ttyUSB0" and "/dev/pts/3" gives "LCK..pts_3".
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

bool processHasGroup(gid_t gid) {
    if (::getegid() == gid)
        return true;
    // A size of 0 only asks for the count, which sizes the buffer. If the second call fails it
    // returns -1 and the loop does not run.
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    }
    return false;
}

// Asks the user database, not the running process. The primary group is tested apart, as the
// group's member list need not name users who have it as their primary one.
bool userListedIn(const struct group& g) {
    const struct passwd* pw = ::getpwuid(::geteuid());
    if (!pw)
        return false;
    if (pw->pw_gid == g.gr_gid)
        return true;
    for (char** member = g.gr_mem; member && *member; ++member) {
        if (qstrcmp(*member, pw->pw_name) == 0)
            return true;
    }
    return false;
}
} // namespace

QByteArray Holder(const QString& device) {
    if (device.isEmpty())
        return {};
    const QString name = lockName(device);
    for (const char* folder : kLockFolders) {
        const QString path = QDir(QString::fromLatin1(folder)).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        // The lock object only reads the file; it never takes the lock. The first file found
        // decides: if it names no process, later folders are not tried.
        QLockFile lock(path);
        qint64 pid = 0;
        QString host;
        QString program;
        if (!lock.getLockInfo(&pid, &host, &program) || pid <= 0)
            return {};
        QByteArray text = (program.isEmpty() ? QByteArray("a program") : program.toLocal8Bit()) +
                          ", process " + QByteArray::number(pid);
        if (!host.isEmpty() && host != QSysInfo::machineHostName())
            text += ", on " + host.toLocal8Bit();
        return text;
    }
    return {};
}

QByteArray GroupHint(const QString& device) {
    struct stat st {};
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    // Group access helps only where the group may read and write.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || processHasGroup(st.st_gid))
        return {};
    const struct group* g = ::getgrgid(st.st_gid);
    if (!g || !g->gr_name)
        return {};
    // Copied, because getgrgid returns static storage that a later call may overwrite.
    const QByteArray name = g->gr_name;
    if (userListedIn(*g))
        return " - the user is in the group " + name + ", which owns " + QFile::encodeName(device) +
               ", but this login is older: log in again";
    return " - " + QFile::encodeName(device) + " belongs to the group " + name +
           ": add the user to it (sudo usermod -aG " + name + " $USER) and log in again";
}
#else
QByteArray Holder(const QString&) {
    return {};
}
QByteArray GroupHint(const QString&) {
    return {};
}
#endif

} // namespace PortAccess
