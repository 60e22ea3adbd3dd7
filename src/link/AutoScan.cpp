// ucCOMM: finding the reader on any port and speed.
#include "CommDeviceMap.h"
#include "NumberText.h"
#include "SettingsStore.h"
#include "Wildcard.h"
#include "ucCOMM.h"

#include <QPointer>

namespace {
constexpr qint32 kScanTimeout = 500;
constexpr int kHighestPort = 16;
constexpr short kLastListIndex = 15;
constexpr char kLastPort[] = "LastPort";
constexpr char kLastBaudRate[] = "LastBaudRate";
constexpr char kFound[] = "Found a reader";

qint32 leadingLong(const QByteArray& text) {
    return NumberText::RoundToLong(NumberText::Val(text));
}

// The last speed first, then the list without it.
QList<QByteArray> candidateSpeeds(const QByteArray& list, qint32 lastSpeed) {
    const QByteArray last = QByteArray::number(lastSpeed);
    QList<QByteArray> speeds{last};
    for (const QByteArray& entry : list.trimmed().split(',')) {
        if (entry != last)
            speeds.append(entry);
    }
    return speeds;
}
} // namespace

bool ucCOMM::AutoScan(const QByteArray& szChkValue, bool bNoID, const QByteArray& szBaudRateList) {
    if (!m_active)
        return false;
    const QPointer<ucCOMM> self(this);
    const QByteArray pattern = szChkValue.toUpper();
    qint32 lastPort = leadingLong(SettingsStore::GetSetting(pattern, kLastPort, "1"));
    qint32 lastSpeed = leadingLong(SettingsStore::GetSetting(pattern, kLastBaudRate, "19200"));
    const QList<QByteArray> speeds = candidateSpeeds(szBaudRateList, lastSpeed);

    const qint32 savedTimeout = m_vexaTimeout;
    m_vexaTimeout = kScanTimeout;
    // One look at the system's ports for the whole scan: each look costs tens of ms, and
    // the scan would otherwise look again for every candidate and every open.
    m_comm.setDeviceList(CommDeviceMap::current());
    m_scanOpenFailures.clear();
    bool found = false;

    for (short i = lastPort != 0 ? -1 : 0; i <= kLastListIndex && !found; ++i) {
        const QByteArray name = i == -1 ? "COM" + QByteArray::number(lastPort) : EnumCommPort(i);
        if (!name.startsWith("COM"))
            break;
        // A name with no number after COM reads as port 0 and is passed over.
        const qint32 port = leadingLong(name.mid(3));
        const bool skip = port <= 0 || port > kHighestPort || (i >= 0 && port == lastPort);
        if (!skip) {
            setCommPort(static_cast<short>(port));
            setPortOpen(true);
            if (PortOpen()) {
                bool clean = false;
                for (const QByteArray& speed : speeds) {
                    setBaudRate(leadingLong(speed));
                    emit OnScan("Scan COM" + QByteArray::number(port) + ", BaudRate=" + speed);
                    if (!self)
                        return false;
                    // A reply meant for an earlier holder of the port is no answer to this scan.
                    if (!clean) {
                        clean = true;
                        StartClean();
                        if (!self)
                            return false;
                        if (Cancel || m_stopRequested || !PortOpen())
                            break;
                    }
                    const QByteArray reply = Polling(0, bNoID).toUpper();
                    if (!self)
                        return false;
                    if (reply.contains(pattern) || Wildcard::Like(reply, pattern)) {
                        lastPort = port;
                        lastSpeed = m_baudRate;
                        SettingsStore::SaveSetting(pattern, kLastPort,
                                                   QByteArray::number(lastPort));
                        SettingsStore::SaveSetting(pattern, kLastBaudRate,
                                                   QByteArray::number(lastSpeed));
                        emit OnScan(kFound);
                        if (!self)
                            return false;
                        found = true;
                        break;
                    }
                    if (Cancel || m_stopRequested)
                        break;
                }
                if (!found)
                    setPortOpen(false);
            } else {
                m_scanOpenFailures.append({port, PortOpenError()});
            }
        }
        if (Cancel || m_stopRequested)
            break;
    }

    m_comm.setDeviceList(std::nullopt);
    m_vexaTimeout = savedTimeout;
    return found;
}
