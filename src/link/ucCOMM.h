#pragma once

#include "link/MSComm.h"
#include "link/ReaderSearch.h"
#include "link/TickSource.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <memory>
#include <utility>
#include <vector>

class PortPresence;

// The serial link to the reader: port handling, the receive engine that turns the byte
// stream into packets and characters, the Vexa command transaction, the reader's command
// set, AutoScan and the serial ports that come and go. Every reader operation of the suite
// goes through one instance.
//
// Texts bound for or coming from the line are byte strings. Everything runs on the
// thread that owns the object; the waits let that thread's events run. A handler run by
// a wait may destroy the link (or its owner): the wait then unwinds without touching it
// and the routine that waited fails ("", false).
class ucCOMM : public QObject {
    Q_OBJECT
public:
    // active is false only while the control is hosted by a designer: then the port
    // cannot be opened and no command or scan runs.
    explicit ucCOMM(QObject* parent = nullptr, bool active = true,
                    std::shared_ptr<TickSource> ticks = {});
    ~ucCOMM() override;

    // --- Port layer (PortLayer.cpp, with the constructor; Pause in LinkPause.cpp,
    // StartClean in StartClean.cpp) ---
    QByteArray EnumCommPort(short iInx) const;

    qint32 VexaTimeout() const { return m_vexaTimeout; }
    void setVexaTimeout(qint32 ms);

    bool Break() const { return m_comm.Break(); }
    void setBreak(bool on);

    qint32 BaudRate() const { return m_baudRate; }
    void setBaudRate(qint32 n);

    bool CTSHolding() const { return m_comm.CTSHolding(); }
    bool DSRHolding() const { return m_comm.DSRHolding(); }
    bool CDHolding() const { return m_comm.CDHolding(); }
    bool RLSDHolding() const { return m_comm.CDHolding(); }
    bool RINGHolding() const { return m_comm.CDHolding(); }

    bool DTREnable() const { return m_comm.DTREnable(); }
    void setDTREnable(bool on);
    bool RTSEnable() const { return m_comm.RTSEnable(); }
    void setRTSEnable(bool on);

    QByteArray Settings() const;
    void setSettings(const QByteArray& s);

    qint32 RxCount() const;
    qint16 TxCount() const { return static_cast<qint16>(m_comm.OutBufferCount()); }

    QByteArray Text();
    void setText(const QByteArray& s);

    short CommPort() const { return m_comm.CommPort(); }
    void setCommPort(short port);

    bool PortOpen() const { return m_comm.PortOpen(); }
    void setPortOpen(bool b);
    // Why the port did not open at the last try (no such device, permission denied, busy).
    QString PortOpenError() const { return m_comm.OpenError(); }

    bool Busy() const { return m_waitDepth != 0; }
    bool Timeout() const { return m_timedOut; }
    bool IsTimeout() const { return m_timedOut; }
    QByteArray AutoScanReceive() const { return m_autoScanReceive; }

    void ClearRxBuffer() { m_rxCount = 0; }

    bool MSCommMode() const { return m_msCommMode; }
    void setMSCommMode(bool raw) { m_msCommMode = raw; }

    short CommEvent() const { return m_comm.CommEvent(); }

    // --- Command transaction (CommandTransaction.cpp; the receive engine that feeds it is
    // ReceiveEngine.cpp) ---
    quint8 CalcChkSum(const QByteArray& szData, qint32 lngLen) const;
    QByteArray SendVexaCMD(const QByteArray& szCMD, bool bTxChkSum = false, bool bRxChkSum = false,
                           qint32 lngCMDTimeout = -1);
    void OnCommand();

    // --- Reader command set (ReaderCommands.cpp) ---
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
    // Every whole image the last Dump received, agreeing or not.
    const std::vector<QByteArray>& DumpImages() const { return m_dumpImages; }

    // --- AutoScan (AutoScan.cpp; the probe of one port is ReaderSearch) ---
    bool AutoScan(const QByteArray& szChkValue, bool bNoID = false,
                  const QByteArray& szBaudRateList = "19200");
    // AutoScan with the identity exchange, progress and stop of hooks, telling what each port
    // gave.
    ReaderSearch::Report Scan(const QByteArray& szChkValue, const QByteArray& szBaudRateList,
                              const ReaderSearch::Hooks& hooks);

    // --- Port presence (PortEvents.cpp) ---
    // The system's device notifications (PortPresence delivers them; public so that a holder
    // can pass on notifications of its own). Only ports (device type 3) whose name holds
    // "COM" count: OnPort tells of each, and the removal of the open port closes it.
    void onDeviceArrival(qint32 lDeviceType, const QByteArray& szDeviceName);
    void onDeviceRemoveComplete(qint32 lDeviceType, const QByteArray& szDeviceName);
    // Where those notifications come from; null while hosted by a designer.
    PortPresence* Presence() const { return m_presence.get(); }

    // Ends the holder's whole operation, not only the wait in progress (Cancel does that, and
    // the next wait clears it, so a register access simply tries again): until clearStop(),
    // commands and dumps return at once without sending, register accesses do not retry and
    // AutoScan tries no further candidate. The window asks for it when it is closed during a
    // Read or Write.
    void requestStop() {
        m_stopRequested = true;
        Cancel = true;
    }
    void clearStop() { m_stopRequested = false; }
    bool stopRequested() const { return m_stopRequested; }

    // Starts a port just opened clean: what waits in it is discarded, so that a reply meant for
    // an earlier holder of the port is never taken for the answer to this holder's first
    // command. When the port's record says its last holder left it in step, a few
    // milliseconds of quiet do. Otherwise (a holder that ended with replies owed, was killed,
    // or no record at all) the line must first fall quiet, and the first exchange must then
    // prove the line in step: its answer must fit its command, and nothing may follow it
    // within a quiet check (InStep). A wait like any other: it clears Cancel when it starts,
    // and Cancel or a stop request ends it early. False when the port is not open (or closed
    // meanwhile) or never fell quiet (KeepsSending); a link destroyed meanwhile is not touched.
    bool StartClean();
    // False from a StartClean that found the line possibly out of step until an exchange
    // proved it in step again.
    bool InStep() const { return !m_proofPending && !m_outOfStep; }
    // The device on the open port sends without end: no answer can be told from its stream.
    // Commands are not sent (each first gives it one more chance to fall quiet) until it stops.
    bool KeepsSending() const { return m_keepsSending; }
    static constexpr char kKeepsSending[] = "the device keeps sending";
    // The polling and version answers ("TKL-482,00", "ROM-T1253,V1.01R5") just confirmed by
    // the exchange that found the reader on this port, for the first read of the reader after
    // it; taken once, and forgotten with the known version.
    void setFreshIdentity(const QByteArray& polled, const QByteArray& version) {
        m_freshPolled = polled;
        m_freshVersion = version;
    }
    bool takeFreshIdentity(QByteArray& polled, QByteArray& version) {
        polled = std::exchange(m_freshPolled, {});
        version = std::exchange(m_freshVersion, {});
        return !polled.isEmpty() && !version.isEmpty() && InStep();
    }

    // The version answer ("ROM-T1253,V1.01R5") of the reader on this port once it has been
    // confirmed; a resynchronisation expects it. Forgotten when the port closes or changes.
    void setKnownVersion(const QByteArray& answer) { m_knownVersion = answer; }
    QByteArray KnownVersion() const { return m_knownVersion; }
    // True once a reply owed by the reader was given up: its replies may be out of step with
    // the commands, and no command is sent until a resynchronisation (Resync.cpp) found them
    // in step again.
    bool OutOfStep() const { return m_outOfStep; }

    // Lets events run for ms milliseconds of the link's clock, counted as a wait: Busy is
    // true meanwhile and Cancel (reset when it starts) or a stop request ends it early. False
    // when it did not run its full time; the caller checks its own pointer to the link, which
    // a handler may have destroyed.
    bool Pause(qint32 ms);

    // Public variables.
    bool Cancel = false;
    qint32 CommandInterval = 0;
    qint32 ByteInterval = 0;

    // Bytes sent and received on the line so far, both directions together (diagnostics
    // and benchmarks).
    qint64 BytesOnLine() const { return m_comm.BytesOut() + m_comm.BytesIn(); }

    // The clock the waits and pauses use.
    TickSource& Ticks() const { return *m_ticks; }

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
    // Tests make a reply owed while a command waits, which the wait before each command
    // otherwise rules out, to reach the receive engine's guard against it.
    friend class ReceiveEngineProbe;

    // Port layer helpers on the open port.
    bool SetBaudRate(qint32& lBaud);
    qint32 GetPortBaudRate() const;
    QByteArray GetCOMMSettings() const;
    bool SetCOMMSettings(const QByteArray& s);
    void applySettingsResult(const QByteArray& r);

    // Receive engine.
    void onCommNotification();
    // False when the buffer already holds kMaxHeldBytes; the byte is then not taken.
    bool AppendRxByte(quint8 b);
    QByteArray TakeRxText();
    void packetTimeout();
    // False when a handler destroyed the link; nothing may be touched then.
    bool feedPacketByte(quint8 c);
    // A frame ended while a command waits for its reply: an owed reply to an earlier command is
    // dropped; else it is the reply, set aside for the waiting command. Either way the frame
    // ends here: what follows it is the reader's own output.
    void takeReply();
    void restartPacketTimer();

    // Waits. Each returns at once, touching nothing, when the link was destroyed during
    // one of its event passes; callers check a QPointer to themselves after every call.
    QByteArray WaitPacket(qint32 t);
    bool WaitDump(qint32 t);
    int elapsedSince(quint32 t0) const;
    // One event pass of at most maxWaitMs; false when the link did not survive it.
    bool eventPass(int maxWaitMs);

    // Port presence: the port failed as a device that is gone, and the link closed it.
    void deviceLost();
    void reportLostPort(short n);
    void raisePortEvent(short n, const char* text);

    // Late replies. The reader answers its commands in turn, so a wait that ended without its
    // reply leaves that reply owed: it may still come, ahead of the answer to anything sent
    // after it. Owed replies are counted and each packet that comes while one is owed is taken
    // for the oldest: discarded, never handed on as the reader's own line nor taken for the
    // answer to another command. A retry of the very same command may take it (it answers the
    // same question). An owed reply is given up once the reader has sent nothing for
    // kLateReplyLimitMs: the link is then out of step until a resynchronisation.
    void noteMissedReply();
    void forgetMissedReply() {
        // A reply forgotten (at a new speed, say) may still come: the next holder is told.
        if (m_owedReplies > 0 || m_dumpRestLeft > 0 || m_outOfStep)
            m_mayOweUnseen = true;
        m_owedReplies = 0;
        m_dumpCutShort = false;
        m_dumpRestLeft = 0;
        m_outOfStep = false;
        m_knownVersion.clear();
        m_freshPolled.clear();
        m_freshVersion.clear();
    }
    // Brings the reader's replies back in step after owed replies were given up: discards
    // everything until the line has been quiet, then asks the version twice; both answers must
    // agree (with the known version, when there is one) and nothing may follow them. A few
    // rounds; false when they all fail (the link is then still out of step) or the link was
    // destroyed (check a QPointer).
    bool Resync();
    // Drops whatever arrives until the line has been quiet for quietMs (at most limitMs in
    // all); arrived tells whether anything came, quiet whether the quiet moment was reached.
    // False when the link was destroyed meanwhile.
    bool discardUntilQuiet(qint32 quietMs, qint32 limitMs, bool& arrived, bool* quiet = nullptr);
    // The port record (PortRecord) of the device just opened is read and marked held; the
    // one of the device about to close says whether it is left in step.
    void holdPortRecord();
    void leavePortRecord();
    // Nothing owed and nothing that may still come: what the next holder is told.
    bool leavesInStep();
    // After the answer to an exchange that must prove the line in step: false when the answer
    // does not fit the command or anything follows it within the quiet check (the answer is
    // then not taken); a line that never falls quiet sets KeepsSending.
    bool proveInStep(const QByteArray& command, const QByteArray& reply, bool& alive);
    // Before a command or dump on a line that kept sending: one more chance to fall quiet.
    // False (and the command is not sent) when it still sends.
    bool quietAfterFlood(bool& alive);
    // After a whole image: nothing may follow it within a few byte times. False when
    // something did (the image may be shifted by bytes ahead of it).
    bool imageFramed(bool& alive);
    bool owesReply();
    // Every owed reply is one to this command.
    bool owedFor(const QByteArray& command) const;
    // A packet that came while a reply was owed: it was that reply.
    void payOwedReply();
    // Feeds what waits in the port's input through the receive engine (as data outside a
    // command) so that nothing the reader typed is lost; false when the link was destroyed.
    bool drainInput();
    // Waits until every owed reply came or was given up. False when the link was destroyed
    // meanwhile.
    bool settleLateReply();

    std::shared_ptr<TickSource> m_ticks;
    MSComm m_comm;
    std::unique_ptr<PortPresence> m_presence; // none while hosted by a designer
    QTimer TimerOnPacket;

    bool m_active;
    qint32 m_vexaTimeout = 500;
    qint32 m_baudRate = 0;
    QByteArray m_lineParams;
    bool m_msCommMode = true;
    QByteArray m_autoScanReceive;

    static constexpr qint32 kMaxHeldBytes = 4096;
    QByteArray m_rxBuffer;
    qint32 m_rxCount = 0;
    bool m_inPacket = false;
    bool m_packetDone = false;
    bool m_waitingReply = false;
    bool m_replyReady = false; // the waiting command's reply came: m_replyText
    QByteArray m_replyText;
    bool m_dataArrived = false;
    bool m_timedOut = false;
    qint16 m_waitDepth = 0;
    quint32 m_lastCommandTick = 0;

    bool m_dumpActive = false;
    bool m_dumpDone = false;
    qint32 m_dumpLength = 0;
    qint32 m_dumpOffset = 0;
    QByteArray m_dumpBuffer;
    std::vector<QByteArray> m_dumpImages;
    qint32 m_dumpElapsed = 0;

    qint32 m_owedReplies = 0;
    QByteArray m_owedCommand; // the command (frame text) whose reply is owed last
    bool m_owedMixed = false; // replies to more than one command are owed
    QByteArray m_command;     // the command waiting for its reply
    // The last image stopped short and no command has gone out since: its rest may still come.
    bool m_dumpCutShort = false;
    // Bytes of the image that stopped short still to come: they are dropped as they come, never
    // taken for the reader's own output or a reply; the last of them pays its owed reply.
    qint32 m_dumpRestLeft = 0;
    bool m_stopRequested = false;
    bool m_outOfStep = false; // an owed reply was given up: see OutOfStep()
    bool m_resyncing = false;
    QByteArray m_knownVersion;
    QByteArray m_freshPolled;
    QByteArray m_freshVersion;
    bool m_proofPending = false; // the line is not yet shown to be in step (StartClean)
    bool m_keepsSending = false;
    bool m_imageOverrun = false;  // bytes came beyond the image in the notification that ended it
    bool m_mayOweUnseen = false;  // a reply may come that no count holds (a speed change, no wait)
    QString m_recordKey;          // the open device, as its port record names it
    bool m_recordInStep = false;  // its record said: left in step
    bool m_discarding = false;    // StartClean runs: arrivals are dropped unread
    quint32 m_lateReplySince = 0; // last sign of an owed reply: a missed wait's end or a packet

    // The port the link closed itself when its device failed, until the system tells that the
    // device went (or came again); 0 when none. Its OnPort line is given once, by whichever
    // comes first: the link's own report or the system's removal notification.
    short m_lostPort = 0;
    bool m_lostPortReported = false;
};
