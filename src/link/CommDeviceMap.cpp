#include "link/CommDeviceMap.h"

#include "link/PortName.h"

#ifdef Q_OS_WIN
#include "link/SerialCommMap.h"
#endif

#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QSerialPortInfo>
#include <QSet>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <atomic>

namespace {
constexpr char kPortsVariable[] = "TKL482_PORTS";

bool isUsbSerial(const QString& path) {
    return path.contains(QLatin1String("ttyUSB")) || path.contains(QLatin1String("ttyACM"));
}

// A run of digits from i on, without its leading zeros (one zero stays).
QStringView digitRun(const QString& s, qsizetype& i) {
    const qsizetype from = i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    QStringView run = QStringView(s).mid(from, i - from);
    while (run.size() > 1 && run.front() == u'0')
        run = run.mid(1);
    return run;
}

// Runs of digits compare as numbers (ttyS2 before ttyS10), everything else by character.
// By hand: the collator's numeric mode depends on how Qt was built and is not always there.
bool naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView na = digitRun(a, i);
            const QStringView nb = digitRun(b, j);
            // With leading zeros gone, the longer run is the larger number, so 2 sorts before 10
            // without converting to an integer that could overflow.
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One path is used up here; the one with less left sorts first, so a prefix precedes its
    // extensions.
    return a.size() - i < b.size() - j;
}

std::atomic<int> systemReadCount = 0; // diagnostics: how often the system was asked

QList<CommDeviceEntry> fromSystem() {
    ++systemReadCount;
    QList<CommDeviceEntry> entries;
#ifdef Q_OS_WIN
    entries = SerialCommMap::read();
#else
    const auto ports = QSerialPortInfo::availablePorts();
    QStringList paths;
    for (const auto& info : ports)
        paths.append(info.systemLocation());
    // The numbers given so far, for the program's life: a device keeps its number while it is
    // there, whatever comes and goes beside it.
    static QMutex mutex;
    static QHash<QString, int> numbers;
    const QMutexLocker lock(&mutex);
    entries = CommDeviceMap::numberStably(paths, numbers);
#endif
    return entries;
}
} // namespace

QStringList CommDeviceMap::systemOrder(QStringList paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        if (isUsbSerial(a) != isUsbSerial(b))
            return isUsbSerial(a);
        return naturalLess(a, b);
    });
    return paths;
}

QList<CommDeviceEntry> CommDeviceMap::numberStably(const QStringList& paths,
                                                   QHash<QString, int>& numbers) {
    for (auto it = numbers.begin(); it != numbers.end();) {
        if (paths.contains(it.key()))
            ++it;
        else
            it = numbers.erase(it);
    }
    QSet<int> taken;
    for (const int n : std::as_const(numbers))
        taken.insert(n);
    int next = 1;
    for (const auto& path : systemOrder(paths)) {
        if (numbers.contains(path))
            continue;
        while (taken.contains(next))
            ++next;
        if (next > kHighestPort)
            break;
        numbers.insert(path, next);
        taken.insert(next);
    }
    QList<CommDeviceEntry> entries;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        entries.append({portName(it.value()), it.key()});
    std::sort(entries.begin(), entries.end(), [&numbers](const auto& a, const auto& b) {
        return numbers.value(a.device) < numbers.value(b.device);
    });
    return entries;
}

int CommDeviceMap::systemReads() {
    return systemReadCount;
}

QList<CommDeviceEntry> CommDeviceMap::parse(const QString& value, QStringList* unusable) {
    QList<CommDeviceEntry> entries;
    QSet<QString> seen;
    for (const auto& item : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto eq = item.indexOf(QLatin1Char('='));
        const auto name = eq < 0 ? item.trimmed() : item.left(eq).trimmed();
        const auto device = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        // Another name (not COM) stays: it ends a scan of the list where it stands.
        bool number = false;
        const int port = name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)
                             ? name.mid(3).toInt(&number)
                             : 0;
        QString why;
        if (name.isEmpty() && device.isEmpty())
            continue; // blanks between two ;
        if (eq <= 0 || name.isEmpty())
            why = QStringLiteral("not NAME=device");
        else if (number && (port < 1 || port > kHighestPort))
            why = QStringLiteral("%1 is no port name (COM1 to COM%2)").arg(name).arg(kHighestPort);
        else if (device.isEmpty())
            why = QStringLiteral("no device given");
        else if (seen.contains(name.toUpper()))
            why = QStringLiteral("%1 is given twice; its first entry is used").arg(name);
        if (!why.isEmpty()) {
            if (unusable)
                unusable->append(QStringLiteral("\"%1\": %2").arg(item.trimmed(), why));
            continue;
        }
        seen.insert(name.toUpper());
        entries.append({name.toLatin1(), device});
    }
    return entries;
}

std::optional<QString> CommDeviceMap::configuredValue() {
    // A variable that is set but empty still counts as configured: parse then returns no entries
    // and the system is not asked.
    if (!qEnvironmentVariableIsSet(kPortsVariable))
        return std::nullopt;
    return qEnvironmentVariable(kPortsVariable);
}

QList<CommDeviceEntry> CommDeviceMap::current() {
    if (const auto value = configuredValue()) {
        QStringList unusable;
        const QList<CommDeviceEntry> entries = parse(*value, &unusable);
        // Named once for each value the program meets, not at every look at the map.
        static QMutex mutex;
        static QSet<QString> named;
        const QMutexLocker lock(&mutex);
        if (!unusable.isEmpty() && !named.contains(*value)) {
            named.insert(*value);
            for (const QString& entry : std::as_const(unusable))
                qWarning().noquote() << kPortsVariable << "entry" << entry << "- left out";
        }
        return entries;
    }
    return fromSystem();
}

bool CommDeviceMap::present(const QString& device) {
#ifdef Q_OS_WIN
    if (!device.contains(QLatin1Char('/')) &&
        (!device.contains(QLatin1Char('\\')) || device.startsWith(QLatin1String("\\\\.\\"))))
        return !device.isEmpty();
#endif
    return QFileInfo::exists(device);
}

QString CommDeviceMap::deviceFor(int port) {
    return deviceFor(port, current());
}

QString CommDeviceMap::deviceFor(int port, const QList<CommDeviceEntry>& entries) {
    const QByteArray wanted = portName(port);
    for (const auto& entry : entries) {
        if (entry.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.device;
    }
    return {};
}
