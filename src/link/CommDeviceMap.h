#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The system's list of serial ports, as names "COMn" with the device behind each.
//
// Linux: when TKL482_PORTS is set ("COM1=/dev/ttyUSB0;COM3=/tmp/reader"), exactly those
// entries in that order. Otherwise the serial devices Qt reports: USB serial devices
// (ttyUSB*, ttyACM*) first, then all others, each group in natural order of the device
// path (ttyS2 before ttyS10), numbered COM1, COM2, ... in that order at the first look. A
// device keeps its number for the program's life while it is there; a device that comes later
// takes the lowest number free (numberStably).
// Windows: the system's own COM names, which are also the device names.
struct CommDeviceEntry {
    QByteArray name; // "COM3"
    QString device;  // what QSerialPort opens
};

class CommDeviceMap {
public:
    // Names are at most seven characters ("COM9999"): no higher port can be named.
    static constexpr int kHighestPort = 9999;

    // Reads the current map (environment or system); every call looks again.
    static QList<CommDeviceEntry> current();

    // The value of TKL482_PORTS, nullopt when it is not set (the list is then the system's).
    static std::optional<QString> configuredValue();

    // Parses a TKL482_PORTS value; malformed entries are skipped.
    // The usable entries of a TKL482_PORTS value: COMn=device with n from 1 to kHighestPort, each
    // name once (the first entry of a name counts). unusable, when given, gets a line for each
    // entry left out and why ("\"COM0=/dev/x\": COM0 is no port name (COM1 to COM9999)").
    static QList<CommDeviceEntry> parse(const QString& value, QStringList* unusable = nullptr);

    // Whether the device an entry leads to is there now: a file (a device node, a link to a
    // pseudo-terminal) that exists; on Windows a device name (COM3) is there while it is listed.
    static bool present(const QString& device);

    // The device mapped to COMn, or an empty string.
    static QString deviceFor(int port);
    static QString deviceFor(int port, const QList<CommDeviceEntry>& entries);

    // Device paths in the order they are numbered on Linux: USB serial devices first, then
    // the rest, each group in natural order.
    static QStringList systemOrder(QStringList paths);

    // Numbers paths as the system's list does: paths already in numbers keep theirs, paths no
    // longer listed give theirs up, new ones take the lowest free numbers in systemOrder.
    // Updates numbers; returns the entries in order of their numbers.
    static QList<CommDeviceEntry> numberStably(const QStringList& paths,
                                               QHash<QString, int>& numbers);

    // How often the system's list has been read so far (each read costs tens of ms).
    static int systemReads();
};
