#pragma once

#include "link/CommDeviceMap.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <memory>
#include <optional>

class LinePoll;

// Line parameters of an open port, as the operating system holds them.
// Parity code: 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop-bit code: 0 one, 1 one and
// a half, 2 two.
struct CommState {
    qint32 BaudRate = 0;
    int ByteSize = 8;
    int Parity = 0;
    int StopBits = 0;
};

// One serial port with the interface of a classic serial communications control:
// port number, settings string, binary or text input, a receive notification per
// arrival with every waiting byte readable at once, output and the line signals.
class MSComm : public QObject {
    Q_OBJECT
public:
    static constexpr int comInputModeText = 0;
    static constexpr int comInputModeBinary = 1;
    static constexpr short comEvReceive = 2;
    // How an open refused for want of rights begins (PortOpenError).
    static constexpr char kPermissionDenied[] = "permission denied";

    explicit MSComm(QObject* parent = nullptr);
    ~MSComm() override;

    short CommPort() const { return m_commPort; }
    // Selecting another port closes the open one.
    void setCommPort(short port);

    bool PortOpen() const { return m_port.isOpen(); }
    // Returns false where the control would raise an error (no such port, in use,
    // parameters refused); the port is then closed.
    bool setPortOpen(bool open);
    // Why the last open failed, in words a user can act on ("permission denied"), or empty.
    QString OpenError() const { return m_openError; }

    // "speed,parity,data bits,stop bits", for example 9600,n,8,1.
    QByteArray Settings() const { return m_settings; }
    // False when the string is not a valid settings string, or the open port refuses it.
    bool setSettings(const QByteArray& settings);

    int InputMode() const { return m_inputMode; }
    void setInputMode(int mode) { m_inputMode = mode; }

    // 1: notify each arrival; 0: no receive notifications.
    int RThreshold() const { return m_rThreshold; }
    void setRThreshold(int threshold);

    int InBufferCount() const;
    // Setting 0 discards every unread byte, in the driver too.
    void setInBufferCount(int count);
    int OutBufferCount() const;

    QByteArray Input();
    void Output(const QByteArray& data);

    short CommEvent() const { return m_commEvent; }

    bool DTREnable() const { return m_dtr; }
    void setDTREnable(bool on);
    bool RTSEnable() const { return m_rts; }
    void setRTSEnable(bool on);
    bool Break() const { return m_breakOn; }
    void setBreak(bool on);
    bool CDHolding() const;
    bool CTSHolding() const;
    bool DSRHolding() const;

    // The operating system's view of the open port's line parameters.
    bool GetCommState(CommState& state) const;
    bool SetCommState(const CommState& state);

    // The device the current port number maps to ("" when none).
    QString Device() const;

    // The system's port list as of now, or the list fixed with setDeviceList.
    QList<CommDeviceEntry> DeviceList() const;
    // Fixes the port list (a scan looks once); nullopt looks at the system again each time.
    void setDeviceList(std::optional<QList<CommDeviceEntry>> list) {
        m_deviceList = std::move(list);
    }

    // Bytes that went out and came in since the control was made, for diagnostics.
    qint64 BytesOut() const { return m_bytesOut; }
    qint64 BytesIn() const { return m_bytesIn; }

signals:
    void OnComm();
    // The open port failed as a device does that is gone (unplugged, or a pseudo-terminal
    // whose other end closed); the port has just been closed. Emitted from the port's own
    // error report: handlers take note and act later, from the event loop.
    void DeviceLost();

private:
    void scheduleNotification();
    void deliverNotification();
    void onPortError(QSerialPort::SerialPortError error);
    bool applySettings(const QByteArray& settings);
    void closePort();

    mutable QSerialPort m_port; // reading the modem lines is a non-const call
    short m_commPort = 1;
    QByteArray m_settings = "9600,n,8,1";
    int m_inputMode = comInputModeText;
    int m_rThreshold = 0;
    short m_commEvent = 0;
    bool m_dtr = false;
    bool m_rts = false;
    bool m_breakOn = false;
    bool m_notificationPending = false;
    std::optional<QList<CommDeviceEntry>> m_deviceList;
    qint64 m_bytesOut = 0;
    qint64 m_bytesIn = 0;
    QString m_openError;
    // Where the port's own receive notification never comes (LinePoll): the poll and the bytes
    // it has read.
    std::unique_ptr<LinePoll> m_poll;
    QByteArray m_polled;
};
