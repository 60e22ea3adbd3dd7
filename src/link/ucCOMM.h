#pragma once

#include "MSComm.h"
#include "TickSource.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <memory>

// The serial link to the reader: port handling, the receive engine that turns the byte
// stream into packets and characters, the Vexa command transaction, the reader's command
// set and AutoScan. Every reader operation of the suite goes through one instance.
//
// Texts bound for or coming from the line are byte strings. Everything runs on the
// thread that owns the object; the waits let that thread's events run.
class ucCOMM : public QObject {
    Q_OBJECT
public:
    // active is false only while the control is hosted by a designer: then the port
    // cannot be opened and no command or scan runs.
    explicit ucCOMM(QObject* parent = nullptr, bool active = true,
                    std::shared_ptr<TickSource> ticks = {});
    ~ucCOMM() override;

    // --- Port layer ---
    QByteArray EnumCommPort(short iInx) const;

    qint32 VexaTimeout() const { return vexaTimeout_; }
    void setVexaTimeout(qint32 ms);

    bool Break() const { return comm_.Break(); }
    void setBreak(bool on) { comm_.setBreak(on); }

    qint32 BaudRate() const { return baudRate_; }
    void setBaudRate(qint32 n);

    bool CTSHolding() const { return comm_.CTSHolding(); }
    bool DSRHolding() const { return comm_.DSRHolding(); }
    bool CDHolding() const { return comm_.CDHolding(); }
    bool RLSDHolding() const { return comm_.CDHolding(); }
    bool RINGHolding() const { return comm_.CDHolding(); }

    bool DTREnable() const { return comm_.DTREnable(); }
    void setDTREnable(bool on);
    bool RTSEnable() const { return comm_.RTSEnable(); }
    void setRTSEnable(bool on);

    QByteArray Settings() const;
    void setSettings(const QByteArray& s);

    qint32 RxCount() const;
    qint16 TxCount() const { return static_cast<qint16>(comm_.OutBufferCount()); }

    QByteArray Text();
    void setText(const QByteArray& s);

    short CommPort() const { return comm_.CommPort(); }
    void setCommPort(short port);

    bool PortOpen() const { return comm_.PortOpen(); }
    void setPortOpen(bool b);

    bool Busy() const { return waitDepth_ != 0; }
    bool Timeout() const { return timedOut_; }
    bool IsTimeout() const { return timedOut_; }
    QByteArray AutoScanReceive() const { return autoScanReceive_; }

    void ClearRxBuffer() { rxCount_ = 0; }

    bool MSCommMode() const { return msCommMode_; }
    void setMSCommMode(bool raw) { msCommMode_ = raw; }

    short CommEvent() const { return comm_.CommEvent(); }

    // --- Command transaction ---
    quint8 CalcChkSum(const QByteArray& szData, qint32 lngLen) const;
    QByteArray SendVexaCMD(const QByteArray& szCMD, bool bTxChkSum = false, bool bRxChkSum = false,
                           qint32 lngCMDTimeout = -1);
    void OnCommand();

    // --- Reader command set ---
    QByteArray GetVersion();
    QByteArray Polling(quint8 bID, bool bNoID);
    bool GetRegister(qint32 lAddr, quint8& bValue);
    bool SetRegister(qint32 lAddr, quint8 bValue);
    bool GetRegisterEx(qint32 lAddr, QByteArray& bValue, qint32 lCount = -1, qint32 lStart = 0,
                       bool bTerminalChar = false);
    bool SetRegisterEx(qint32 lAddr, const QByteArray& bValue, qint32 lCount = -1,
                       qint32 lStart = 0, bool bTerminalChar = false);
    bool GotoISP();
    bool Dump(QByteArray& bBuffer);

    // --- AutoScan ---
    bool AutoScan(const QByteArray& szChkValue, bool bNoID = false,
                  const QByteArray& szBaudRateList = "19200");

    // Public variables.
    bool Cancel = false;
    qint32 CommandInterval = 0;
    qint32 ByteInterval = 0;

    // Bytes sent and received on the line so far, both directions together (diagnostics
    // and benchmarks).
    qint64 BytesOnLine() const { return comm_.BytesOut() + comm_.BytesIn(); }

    // The clock the waits and pauses use.
    TickSource& Ticks() const { return *ticks_; }

signals:
    void OnComm();
    void OnDumpDifference(qint32 lOffset, bool& bAllow);
    void OnDumpWait(qint32 lCount);
    void OnError(const QByteArray& szMessage);
    void OnScan(const QByteArray& szMessage);
    void OnChar(quint8 bChar);
    void OnPacket(const QByteArray& szData, qint16 iEndChar);
    void OnPort(qint16 iPort, QByteArray& szMessage);

private:
    // Port layer helpers on the open port.
    bool SetBaudRate(qint32& lBaud);
    qint32 GetPortBaudRate() const;
    QByteArray GetCOMMSettings() const;
    bool SetCOMMSettings(const QByteArray& s);
    void applySettingsResult(const QByteArray& r);

    // Receive engine.
    void onCommNotification();
    void AppendRxByte(quint8 b);
    QByteArray TakeRxText();
    void packetTimeout();
    void feedPacketByte(quint8 c);
    void restartPacketTimer();

    // Waits.
    QByteArray WaitPacket(qint32 t);
    bool WaitDump(qint32 t);
    int elapsedSince(quint32 t0) const;

    std::shared_ptr<TickSource> ticks_;
    MSComm comm_;
    QTimer TimerOnPacket;

    bool active_;
    qint32 vexaTimeout_ = 500;
    qint32 baudRate_ = 0;
    QByteArray lineParams_;
    bool msCommMode_ = true;
    QByteArray autoScanReceive_;

    QByteArray rxBuffer_;
    qint32 rxCount_ = 0;
    bool inPacket_ = false;
    bool packetDone_ = false;
    bool waitingReply_ = false;
    bool dataArrived_ = false;
    bool timedOut_ = false;
    qint16 waitDepth_ = 0;
    quint32 lastCommandTick_ = 0;

    bool dumpActive_ = false;
    bool dumpDone_ = false;
    qint32 dumpLength_ = 0;
    qint32 dumpOffset_ = 0;
    QByteArray dumpBuffer_;
    qint32 dumpElapsed_ = 0;
};
