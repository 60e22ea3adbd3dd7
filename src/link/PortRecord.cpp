// PortRecord: one small file per device in the user's runtime folder.
#include "link/PortRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr char kInStep[] = "in-step";
constexpr char kHeld[] = "held";

QString folder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
#ifdef Q_OS_UNIX
        base = QDir::tempPath() + QStringLiteral("/tkl482-%1").arg(::getuid());
#else
        base = QDir::tempPath() + QStringLiteral("/tkl482");
#endif
    }
    return base + QStringLiteral("/tkl482-ports");
}

QString recordPath(const QString& key) {
    QString name = key;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    // Never a bare device name: on Windows a file called COM3 is the port itself.
    return folder() + QStringLiteral("/port") + name;
}

// Which device the path stands for now: a pseudo-terminal's number or an adapter's node is
// used again by the next device, and that one's record is not this one's.
QByteArray identity(const QString& key) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(key).constData(), &st) != 0)
        return {};
    return QByteArray::number(static_cast<qulonglong>(st.st_rdev)) + ':' +
           QByteArray::number(static_cast<qlonglong>(st.st_ctim.tv_sec)) + '.' +
           QByteArray::number(static_cast<qlonglong>(st.st_ctim.tv_nsec));
#else
    return QByteArrayLiteral("-");
#endif
}

void write(const QString& key, const QByteArray& state) {
    if (key.isEmpty())
        return;
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return;
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(recordPath(key));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(state + ' ' + identity(key) + ' ' +
               QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    file.commit();
}
} // namespace

namespace PortRecord {

QString DeviceKey(const QString& device) {
    if (device.isEmpty())
        return {};
    const QString resolved = QFileInfo(device).canonicalFilePath();
    return resolved.isEmpty() ? device : resolved;
}

bool LeftInStep(const QString& key) {
    if (key.isEmpty())
        return false;
    QFile file(recordPath(key));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = file.readLine(256).trimmed().split(' ');
    const QByteArray device = identity(key);
    return fields.size() >= 2 && fields[0] == kInStep && !device.isEmpty() && fields[1] == device;
}

void Hold(const QString& key) {
    write(key, kHeld);
}

void Leave(const QString& key, bool inStep) {
    write(key, inStep ? kInStep : kHeld);
}

} // namespace PortRecord
