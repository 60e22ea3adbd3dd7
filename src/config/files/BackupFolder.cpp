#include "config/files/BackupFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace BackupFolder {
namespace {
#ifdef Q_OS_WIN
constexpr char kBelowBase[] = "/TKL482/backups";
constexpr char kProgramsFolder[] = "/TKL482";
#else
constexpr char kBelowBase[] = "/tkl482/backups";
constexpr char kProgramsFolder[] = "/tkl482";
#endif

bool failWith(QString* problem, const QString& why) {
    if (problem)
        *problem = why;
    return false;
}

#ifdef Q_OS_UNIX
// One folder: made owner-only when missing, else it must be a real folder of the user's.
bool checkOrMake(const QString& dir, QString* problem) {
    const QByteArray name = QFile::encodeName(dir);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return failWith(problem, QStringLiteral("%1: %2").arg(
                                         dir, QString::fromLocal8Bit(std::strerror(errno))));
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return failWith(problem, QStringLiteral("cannot create the folder %1: %2")
                                         .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
        if (::lstat(name.constData(), &st) != 0)
            return failWith(problem, QStringLiteral("cannot create the folder %1").arg(dir));
    }
    if (S_ISLNK(st.st_mode))
        return failWith(
            problem,
            QStringLiteral("the folder %1 is a symbolic link, which is not followed").arg(dir));
    if (!S_ISDIR(st.st_mode))
        return failWith(problem, QStringLiteral("%1 is not a folder").arg(dir));
    if (st.st_uid != ::geteuid())
        return failWith(problem, QStringLiteral("the folder %1 is not the user's").arg(dir));
    return true;
}
#else
bool checkOrMake(const QString& dir, QString* problem) {
    const QFileInfo info(dir);
    if (info.isSymLink())
        return failWith(
            problem,
            QStringLiteral("the folder %1 is a symbolic link, which is not followed").arg(dir));
    if (!info.exists() && !QDir().mkdir(dir))
        return failWith(problem, QStringLiteral("cannot create the folder %1").arg(dir));
    if (!QFileInfo(dir).isDir())
        return failWith(problem, QStringLiteral("%1 is not a folder").arg(dir));
    return true;
}
#endif

// HOME as the user's own folder, or why it is not one.
QString homeFolder(QString* problem) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        failWith(problem, QStringLiteral("HOME is not set"));
        return {};
    }
    const QString clean = QDir::cleanPath(home);
    if (QDir::isRelativePath(clean)) {
        failWith(problem, QStringLiteral("HOME (%1) is not an absolute path").arg(home));
        return {};
    }
    if (clean == QLatin1String("/")) {
        failWith(problem, QStringLiteral("HOME is /, not a folder of the user's"));
        return {};
    }
    const QFileInfo info(clean);
    if (!info.exists() || !info.isDir()) {
        failWith(problem, QStringLiteral("HOME (%1) is not a folder").arg(home));
        return {};
    }
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(clean).constData(), &st) != 0 || st.st_uid != ::geteuid()) {
        failWith(problem, QStringLiteral("HOME (%1) is not the user's").arg(home));
        return {};
    }
#endif
    return clean;
}
} // namespace

QString path(QString* problem) {
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%: the backups stay on this machine, out of a roaming profile.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (local.isEmpty()) {
        failWith(problem, QStringLiteral("there is no local application data folder"));
        return {};
    }
    return QDir::cleanPath(local) + QLatin1String(kBelowBase);
#endif
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as XDG base directories are absolute.
    if (!state.isEmpty() && !QDir::isRelativePath(state))
        return QDir::cleanPath(state) + QLatin1String(kBelowBase);
    const QString home = homeFolder(problem);
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.local/state") + QLatin1String(kBelowBase);
}

QString describe() {
    QString problem;
    const QString where = path(&problem);
    return where.isEmpty() ? problem : where;
}

QString programsPart(const QString& dir) {
    const QString clean = QDir::cleanPath(dir);
    if (clean.endsWith(QLatin1String(kBelowBase)))
        return clean.chopped(int(qstrlen(kBelowBase) - qstrlen(kProgramsFolder)));
    return clean;
}

bool prepare(const QString& dir, const QString& checkedFrom, QString* problem) {
    const QString target = QDir::cleanPath(dir);
    const QString top = checkedFrom.isEmpty() ? target : QDir::cleanPath(checkedFrom);
    if (top != target && !target.startsWith(top + u'/'))
        return failWith(problem, QStringLiteral("%1 is not below %2").arg(target, top));
    // The folders above the programs' own are the user's business: made when missing, not
    // checked (a state folder may well be a link to another disk).
    const QString above = QFileInfo(top).path();
    if (!QFileInfo(above).isDir()) {
        QString why;
#ifdef Q_OS_UNIX
        // Missing parents of the user's own folders are created owner-only too.
        QStringList missing;
        for (QString p = above; !QFileInfo::exists(p) && p != QFileInfo(p).path();
             p = QFileInfo(p).path())
            missing.prepend(p);
        for (const QString& p : missing) {
            if (::mkdir(QFile::encodeName(p).constData(), 0700) != 0 && errno != EEXIST)
                return failWith(problem, QStringLiteral("cannot create the folder %1: %2")
                                             .arg(p, QString::fromLocal8Bit(std::strerror(errno))));
        }
#else
        if (!QDir().mkpath(above))
            return failWith(problem, QStringLiteral("cannot create the folder %1").arg(above));
#endif
        if (!QFileInfo(above).isDir())
            return failWith(problem, QStringLiteral("%1 is not a folder").arg(above));
    }
    QString at = top;
    if (!checkOrMake(at, problem))
        return false;
    const QStringList below = target.mid(top.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : below) {
        at += u'/' + part;
        if (!checkOrMake(at, problem))
            return false;
    }
    return true;
}
} // namespace BackupFolder
