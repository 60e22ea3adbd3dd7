#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class ucCOMM;

// Finding the reader, the same for the window's AutoScan (one port after another on the
// window's link, ucCOMM::Scan) and tkl482ctl's scan (every port at once, each on a link of its
// own): the port and speed that answered last time, the order of the speeds, how one port is
// probed, and what each port gave.
namespace ReaderSearch {

// What a device on the line said when asked who it is.
enum class Reply {
    Match,        // the device looked for
    OtherProduct, // a device that names another product: no other speed will change that
    Silent,       // nothing, or nothing that names a product
};
struct Answer {
    Reply reply = Reply::Silent;
    QByteArray polled; // the polling answer, when there was one
};

struct Hooks {
    // The identity exchange on the open port at its current speed.
    std::function<Answer(ucCOMM& link)> ask;
    // Told before each speed is tried on a port, after the link's "Scan COMn, BaudRate=N".
    std::function<void(int port, qint32 speed)> trying;
    // Asked before each probe and each speed. A holder that wants the wait in progress cut as
    // well asks the link to stop (ucCOMM::requestStop).
    std::function<bool()> stopped;
};

enum class Outcome {
    Found,        // the port stays open at the speed that answered
    CannotOpen,   // openError says why
    Silent,       // opened, but nothing answered at any speed
    OtherProduct, // polled names what answered
    Stopped,      // a stop came before every speed was tried
};

struct PortResult {
    int port = 0;
    QString device; // what the port name stands for, when the map knows it
    Outcome outcome = Outcome::Silent;
    qint32 speed = 0;
    QByteArray polled;
    QString openError;
};

struct Report {
    bool found = false;
    int port = 0;
    qint32 speed = 0;
    QByteArray polled;
    bool stopped = false;
    bool noPorts = false; // the system has no serial port at all
    // Each port looked at, in the order it was looked at.
    QList<PortResult> ports;
};

// Where the reader answered last time (section: the upper-cased product pattern); port 1 at
// 19200 bit/s when nothing is stored.
struct Remembered {
    qint32 port = 1;
    qint32 speed = 19200;
};
Remembered remembered(const QByteArray& section);
void remember(const QByteArray& section, qint32 port, qint32 speed);

// The speeds in the order they are tried: first, then the list (trimmed, split at commas)
// without it. The entries are kept as written, for the log.
QList<QByteArray> speedOrder(const QByteArray& list, qint32 first);

// Probes one port on link (packet or raw mode as the link stands): opens it, starts it clean,
// then asks hooks.ask at each speed in turn until a match, another product, a stop or the
// end of the list. Closes the port unless the device looked for answered. Each speed is
// announced by the link's OnScan ("Scan COMn, BaudRate=N"). A link destroyed by a handler
// meanwhile is not touched again (the result is then Stopped).
PortResult probe(ucCOMM& link, int port, const QList<QByteArray>& speeds, const Hooks& hooks);

// "Scan COM3, BaudRate=9600"
QByteArray scanLine(int port, const QByteArray& speed);
inline constexpr char kFound[] = "Found a reader";

} // namespace ReaderSearch
