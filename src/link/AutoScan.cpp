// ucCOMM: finding the reader on any port and speed, one port after another.
#include "base/NumberText.h"
#include "base/Wildcard.h"
#include "link/CommDeviceMap.h"
#include "link/ucCOMM.h"

#include <QPointer>

namespace {
constexpr qint32 kScanTimeout = 500;
constexpr int kHighestPort = 16;
constexpr short kLastListIndex = 15;

qint32 leadingLong(const QByteArray& text) {
    return NumberText::RoundToLong(NumberText::Val(text));
}
} // namespace

bool ucCOMM::AutoScan(const QByteArray& szChkValue, bool bNoID, const QByteArray& szBaudRateList) {
    const QByteArray pattern = szChkValue.toUpper();
    ReaderSearch::Hooks hooks;
    hooks.ask = [pattern, bNoID](ucCOMM& link) {
        const QByteArray reply = link.Polling(0, bNoID);
        const QByteArray upper = reply.toUpper();
        const bool match = upper.contains(pattern) || Wildcard::Like(upper, pattern);
        return ReaderSearch::Answer{
            match ? ReaderSearch::Reply::Match : ReaderSearch::Reply::Silent, reply};
    };
    return Scan(szChkValue, szBaudRateList, hooks).found;
}

ReaderSearch::Report ucCOMM::Scan(const QByteArray& szChkValue, const QByteArray& szBaudRateList,
                                  const ReaderSearch::Hooks& hooks) {
    ReaderSearch::Report report;
    if (!m_active)
        return report;
    const QPointer<ucCOMM> self(this);
    const QByteArray section = szChkValue.toUpper();
    const ReaderSearch::Remembered last = ReaderSearch::remembered(section);
    const QList<QByteArray> speeds = ReaderSearch::speedOrder(szBaudRateList, last.speed);

    const qint32 savedTimeout = m_vexaTimeout;
    m_vexaTimeout = kScanTimeout;
    // One look at the system's ports for the whole scan: each look costs tens of ms, and
    // the scan would otherwise look again for every candidate and every open.
    const QList<CommDeviceEntry> entries = CommDeviceMap::current();
    m_comm.setDeviceList(entries);
    report.noPorts = entries.isEmpty();

    for (short i = last.port != 0 ? -1 : 0; i <= kLastListIndex && !report.found; ++i) {
        const QByteArray name = i == -1 ? "COM" + QByteArray::number(last.port) : EnumCommPort(i);
        if (!name.startsWith("COM"))
            break;
        // A name with no number after COM reads as port 0 and is passed over.
        const qint32 port = leadingLong(name.mid(3));
        const bool skip = port <= 0 || port > kHighestPort || (i >= 0 && port == last.port);
        if (!skip) {
            ReaderSearch::PortResult result = ReaderSearch::probe(*this, port, speeds, hooks);
            if (!self)
                return report;
            result.device = CommDeviceMap::deviceFor(port, entries);
            if (result.outcome == ReaderSearch::Outcome::Found) {
                report.found = true;
                report.port = port;
                report.speed = m_baudRate;
                report.polled = result.polled;
                ReaderSearch::remember(section, port, m_baudRate);
                emit OnScan(ReaderSearch::kFound);
                if (!self)
                    return report;
            }
            if (result.outcome == ReaderSearch::Outcome::Stopped)
                report.stopped = true;
            // The remembered port, no longer in the system's list, is no port of the user's.
            if (!result.device.isEmpty() || result.outcome != ReaderSearch::Outcome::CannotOpen)
                report.ports.append(result);
        }
        if (Cancel || m_stopRequested || (hooks.stopped && hooks.stopped())) {
            report.stopped = report.stopped || !report.found;
            break;
        }
    }

    m_comm.setDeviceList(std::nullopt);
    m_vexaTimeout = savedTimeout;
    return report;
}
