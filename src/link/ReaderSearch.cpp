#include "link/ReaderSearch.h"

#include "base/NumberText.h"
#include "link/SettingsStore.h"
#include "link/ucCOMM.h"

#include <QPointer>

namespace ReaderSearch {
namespace {
constexpr char kLastPort[] = "LastPort";
constexpr char kLastBaudRate[] = "LastBaudRate";

qint32 leadingLong(const QByteArray& text) {
    return NumberText::RoundToLong(NumberText::Val(text));
}

// hooks.stopped is optional and is tested first, because calling an empty std::function throws.
bool stopAsked(const ucCOMM& link, const Hooks& hooks) {
    return link.Cancel || link.stopRequested() || (hooks.stopped && hooks.stopped());
}
} // namespace

Remembered remembered(const QByteArray& section) {
    // The fallbacks are text because they pass through leadingLong like stored values; they repeat
    // the defaults of Remembered, so change both together.
    return {leadingLong(SettingsStore::GetSetting(section, kLastPort, "1")),
            leadingLong(SettingsStore::GetSetting(section, kLastBaudRate, "19200"))};
}

void remember(const QByteArray& section, qint32 port, qint32 speed) {
    SettingsStore::SaveSetting(section, kLastPort, QByteArray::number(port));
    SettingsStore::SaveSetting(section, kLastBaudRate, QByteArray::number(speed));
}

QList<QByteArray> speedOrder(const QByteArray& list, qint32 first) {
    const QByteArray last = QByteArray::number(first);
    QList<QByteArray> speeds{last};
    for (const QByteArray& entry : list.trimmed().split(',')) {
        // With first 9600, the list "19200,9600,4800" gives 9600, 19200, 4800. The comparison is
        // of text, so an entry is dropped only when spelled as QByteArray::number prints it.
        if (entry != last)
            speeds.append(entry);
    }
    return speeds;
}

QByteArray scanLine(int port, const QByteArray& speed) {
    return "Scan COM" + QByteArray::number(port) + ", BaudRate=" + speed;
}

PortResult probe(ucCOMM& link, int port, const QList<QByteArray>& speeds, const Hooks& hooks) {
    const QPointer<ucCOMM> alive(&link);
    PortResult result;
    result.port = port;
    // Cancel is not looked at yet: it ends a wait, and the first wait here clears it.
    if (link.stopRequested() || (hooks.stopped && hooks.stopped())) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    link.setCommPort(static_cast<short>(port));
    if (!speeds.isEmpty())
        link.setBaudRate(leadingLong(speeds.first()));
    link.setPortOpen(true);
    if (!link.PortOpen()) {
        result.outcome = Outcome::CannotOpen;
        result.openError = link.PortOpenError();
        return result;
    }
    result.outcome = Outcome::Silent;
    bool first = true;
    for (const QByteArray& speed : speeds) {
        // On the first pass Cancel may still hold an old request, so that pass is checked after
        // StartClean has cleared it.
        if (!first && stopAsked(link, hooks)) {
            result.outcome = Outcome::Stopped;
            break;
        }
        if (!link.PortOpen())
            break; // the device went away meanwhile
        link.setBaudRate(leadingLong(speed));
        emit link.OnScan(scanLine(port, speed));
        if (!alive)
            return result;
        if (hooks.trying)
            hooks.trying(port, leadingLong(speed));
        if (first) {
            first = false;
            // A reply meant for an earlier holder of the port is no answer to this probe.
            const bool clean = link.StartClean();
            if (!alive) {
                result.outcome = Outcome::Stopped;
                return result;
            }
            // A stop ends StartClean's wait without making it return false, so it has to be looked
            // for separately.
            if (stopAsked(link, hooks)) {
                result.outcome = Outcome::Stopped;
                break;
            }
            if (!clean) {
                result.outcome = Outcome::CannotOpen;
                result.openError = QStringLiteral("the port closed at once");
                break;
            }
        }
        // This hook must be set: unlike the other two it is called without a test.
        const Answer answer = hooks.ask(link);
        if (!alive) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        if (answer.reply == Reply::Match) {
            result.outcome = Outcome::Found;
            result.speed = link.BaudRate();
            result.polled = answer.polled;
            // Returning here skips the close at the end, which is what leaves the port open for
            // the caller.
            return result;
        }
        if (answer.reply == Reply::OtherProduct) {
            result.outcome = Outcome::OtherProduct;
            result.polled = answer.polled;
            break;
        }
    }
    // A stop that cut the last speed's wait leaves that speed untried.
    if (result.outcome == Outcome::Silent && stopAsked(link, hooks))
        result.outcome = Outcome::Stopped;
    link.setPortOpen(false);
    return result;
}

} // namespace ReaderSearch
