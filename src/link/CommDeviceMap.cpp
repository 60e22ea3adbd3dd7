#include "CommDeviceMap.h"

#include <QCollator>
#include <QSerialPortInfo>
#include <QtGlobal>
#include <algorithm>

namespace {
constexpr char kPortsVariable[] = "TKL482_PORTS";

bool isUsbSerial(const QString& path) {
    return path.contains(QLatin1String("ttyUSB")) || path.contains(QLatin1String("ttyACM"));
}

QList<CommDeviceEntry> fromSystem() {
    QList<CommDeviceEntry> entries;
    const auto ports = QSerialPortInfo::availablePorts();
#ifdef Q_OS_WIN
    for (const auto& info : ports)
        entries.append({info.portName().toLatin1(), info.portName()});
#else
    QStringList paths;
    for (const auto& info : ports)
        paths.append(info.systemLocation());
    QCollator natural;
    natural.setNumericMode(true);
    std::sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) {
        if (isUsbSerial(a) != isUsbSerial(b))
            return isUsbSerial(a);
        return natural.compare(a, b) < 0;
    });
    int number = 1;
    for (const auto& path : paths)
        entries.append({"COM" + QByteArray::number(number++), path});
#endif
    return entries;
}
} // namespace

QList<CommDeviceEntry> CommDeviceMap::parse(const QString& value) {
    QList<CommDeviceEntry> entries;
    for (const auto& item : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const auto name = item.left(eq).trimmed();
        const auto device = item.mid(eq + 1).trimmed();
        if (name.isEmpty() || device.isEmpty())
            continue;
        entries.append({name.toLatin1(), device});
    }
    return entries;
}

QList<CommDeviceEntry> CommDeviceMap::current() {
    if (qEnvironmentVariableIsSet(kPortsVariable))
        return parse(qEnvironmentVariable(kPortsVariable));
    return fromSystem();
}

QString CommDeviceMap::deviceFor(int port) {
    const QByteArray wanted = "COM" + QByteArray::number(port);
    for (const auto& entry : current()) {
        if (entry.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.device;
    }
    return {};
}
