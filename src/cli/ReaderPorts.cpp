#include "cli/ReaderPorts.h"

#include "link/CommDeviceMap.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {
// What identifies a device whatever path leads to it: the file the path resolves to (its
// filesystem and inode), or for a path that leads nowhere, the path itself.
QString deviceKey(const QString& device) {
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) == 0)
        return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}
} // namespace

QList<ReaderPort> readerPorts() {
    QList<ReaderPort> ports;
    QList<QString> keys;
    for (const CommDeviceEntry& entry : CommDeviceMap::current()) {
        if (!entry.name.toUpper().startsWith("COM"))
            continue;
        bool ok = false;
        const int port = entry.name.mid(3).toInt(&ok);
        if (!ok || port < 1 || port > CommDeviceMap::kHighestPort)
            continue;
        const QByteArray name = "COM" + QByteArray::number(port);
        bool seen = false;
        for (const ReaderPort& p : ports)
            seen = seen || p.port == port;
        if (seen)
            continue; // the map gives a name once; a repeated name is the first entry's
        ReaderPort p{port, name, entry.device, {}};
        const QString key = deviceKey(entry.device);
        const qsizetype first = keys.indexOf(key);
        if (first >= 0)
            p.aliasOf = ports[first].aliasOf.isEmpty() ? ports[first].name : ports[first].aliasOf;
        keys.append(key);
        ports.append(p);
    }
    return ports;
}

QList<ReaderPort> distinctPorts(const QList<ReaderPort>& ports) {
    QList<ReaderPort> out;
    for (const ReaderPort& p : ports) {
        if (p.aliasOf.isEmpty())
            out.append(p);
    }
    return out;
}

QByteArray aliasNote(const ReaderPort& alias, const QList<ReaderPort>& ports) {
    QString device;
    for (const ReaderPort& p : ports) {
        if (p.name == alias.aliasOf)
            device = p.device;
    }
    return alias.name + " (" + QFile::encodeName(alias.device) + ") is the same device as " +
           alias.aliasOf + " (" + QFile::encodeName(device) + "): worked on once, as " +
           alias.aliasOf;
}
