#pragma once

#include "config/files/SettingsFile.h"
#include "config/model/IdentityAnswers.h"
#include "config/model/ReaderSpeeds.h"
#include "config/reader/ConfirmedAnswer.h"
#include "config/reader/MessageSink.h"
#include "link/ucCOMM.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class modTKL482;
struct ReaderConfig;

// Where and how to reach the reader: found by AutoScan, or named directly.
struct ConnectOptions {
    int port = 0; // 0: scan
    qint32 baud = 0;
};

// Who answered on the line.
struct ReaderIdentity {
    QByteArray portName; // COM3
    QString device;      // /dev/ttyUSB0
    qint32 baud = 0;
    QByteArray productName;
    QByteArray romSN;
    QByteArray romVersion;
};

// The one set-up of a reader connection that the window and the command line share: the
// product pattern and speed list AutoScan looks for, the command spacing the reader needs,
// packet mode, and who answered.
class ReaderSession {
public:
    static constexpr const char* kPattern = IdentityAnswers::kProductPattern;
    static constexpr const char* kSpeeds = ReaderSpeeds::kList;
    // Tried first on a port named without a speed.
    static constexpr qint32 kFirstSpeed = ReaderSpeeds::kFirst;
    static constexpr char kNotFound[] = "not found TKL-482";
    static constexpr char kNothingAnswered[] = "opened, but nothing answered";
    static constexpr qint32 kCommandInterval = 8;
    static constexpr qint32 kByteInterval = 0;

    // The log lines of Read, Write and Default, the same in the window and in tkl482ctl.
    static constexpr char kReadBegin[] = "Begin Get TKL482 Information...";
    static constexpr char kReadOk[] = "Get TKL482 Information OK";
    static constexpr char kReadNg[] = "Get TKL482 Information NG";
    static constexpr char kWriteOk[] = "Write OK";
    static constexpr char kWriteNg[] = "Write NG";
    static constexpr char kDefaultOpenOk[] = "Open TKL482 Default Info From File OK!";
    static constexpr char kDefaultOpenNg[] = "Open TKL482 Default Info From File NG!";
    static constexpr char kDefaultWriteOk[] = "Write Default Info OK";
    static constexpr char kDefaultWriteNg[] = "Write Default Info NG";
    static constexpr char kRestoreOk[] = "Restore OK";
    static constexpr char kRestoreNg[] = "Restore NG";
    // What each change is called in the header of the backup taken before it.
    static constexpr char kWriteChange[] = "Write";
    static constexpr char kDefaultChange[] = "Default";
    static constexpr char kRestoreChange[] = "Restore";
    static constexpr char kSelfTestChange[] = "Test EEPROM";
    static constexpr char kUndoChange[] = "Undo Write";

    // Sets the link's command and byte spacing for the reader.
    explicit ReaderSession(ucCOMM& link, MessageSink* sink = nullptr);

    static constexpr char kNoPorts[] = "no serial ports found";

    // Whether a polling answer is one of a TKL482: the product pattern as AutoScan matches it.
    // Nothing else is read or written, whichever way the port was reached.
    static bool IsTkl482(const QByteArray& polledAnswer);
    // "COM1: ABC-100 is not a TKL482": what answered instead.
    static QByteArray NotTkl482(const QByteArray& portName, const QByteArray& polledAnswer);
    // "COM3: the reader did not answer at 9600 bit/s" (or "at any speed, 2400 to 19200 bit/s"
    // when every speed was tried).
    static QByteArray SilentLine(const QByteArray& portName, qint32 baud);

    // How a port answered when it was asked who is there.
    enum class Answer {
        Reader,       // a TKL482 (the port stays open at its speed)
        CannotOpen,   // the port would not open
        Silent,       // nothing answered (or nothing that names a product)
        OtherProduct, // a device that is not a TKL482 answered
    };

    // AutoScan over every port and speed, in packet mode, with the progress and stop of hooks
    // (their identity exchange is AskIdentity's): found when a reader answered.
    ReaderSearch::Report scan(ReaderSearch::Hooks hooks = {});
    // The identity exchange of every probe: the polling answer, and whether it names a TKL482,
    // another product or none.
    static ReaderSearch::Answer AskIdentity(ucCOMM& link);
    // After a scan that found no reader: one line per port and why no reader was there
    // ("COM3 (/dev/ttyS2): permission denied - serial ports belong to the group dialout",
    // "COM1 (/dev/pts/4): opened, but nothing answered", "COM2: ABC-100 is not a TKL482"),
    // or kNoPorts when the system has no port at all.
    static QList<QByteArray> ReasonLines(const ReaderSearch::Report& report);
    // One port's line of those; empty for a port that was found or whose probe was stopped.
    static QByteArray ReasonLine(const ReaderSearch::PortResult& result);
    // A scan of several ports at once, each on a link of its own, finds the reader a scan port
    // by port would find: the ports in the order that scan takes (the remembered port first,
    // then the given order) and the speeds it tries (only speed when not 0, else the
    // remembered speed first). The first port in that order that answered is the reader's.
    struct ScanPlan {
        QList<int> order;
        QList<QByteArray> speeds;
    };
    static ScanPlan PlanScan(const QList<int>& ports, qint32 speed);
    // The port and speed a scan found, tried first by the next scan (the window's too).
    static void RememberFound(int port, qint32 speed);

    // What reach() is to do on the port.
    struct ReachRequest {
        int port = 0;
        qint32 baud = 0; // 0: every speed of the list, the first speed first
        // The polling answer a scan just got from this port, if any: it counts as the first
        // of the identity's answers when the line is shown in step (askIdentity's seed).
        QByteArray seed;
    };
    // Where reach() ended.
    enum class ReachStage {
        Open,     // the port would not open (openError)
        Probe,    // nothing or another product answered the probe at every speed (polled)
        Identify, // the identity exchange ran
    };
    struct Reached {
        Answer answer = Answer::Silent;
        ReachStage stage = ReachStage::Open;
        ReaderIdentity id;
        QString openError;
        QByteArray polled; // the probe's polling answer, when there was one
        // For anything but Reader, one line naming the port and why, the same whichever client
        // asked: "cannot open COM3: busy, in use by another program (tkl482ctl, process 812)",
        // "COM1: ABC-100 is not a TKL482", "COM1: the reader did not answer at 9600 bit/s".
        QByteArray reason;
    };
    // The one way a client reaches a reader and learns who it is: the port opened for commands
    // (whatever waited in it discarded first, ucCOMM::StartClean) at the given speed, or,
    // without one, probed at every speed of the list as a scan probes it; then the identity
    // exchange (identifyAnswer). A Reader leaves the port open at its speed.
    Reached reach(const ReachRequest& request);
    // identify, telling silence from another product. The polling answer given (or left by
    // AutoScan) only tells that someone answered: the identity is asked afresh (askIdentity).
    Answer identifyAnswer(ReaderIdentity& id, const QByteArray& polledAnswer = {});
    // The identity exchange itself, without the port line: polling, then (from a TKL482 only)
    // the version, each asked until answers agree (ConfirmedAnswer). A polling answer got
    // just before (seed: the probe's) counts as the first one when the line is shown in step.
    // Fills id.productName once the product is known (what a device sent when it named no
    // product), romSN and romVersion once the reader is known. Silent comes with Trouble()
    // when answers came that never agreed or the device keeps sending.
    Answer askIdentity(ReaderIdentity& id, const QByteArray& seed = {});
    // Why the last askIdentity heard no reader although the device spoke: "answers never
    // agreed (line trouble)" or "the device keeps sending"; empty otherwise.
    QByteArray Trouble() const { return m_trouble; }
    static constexpr char kLineTrouble[] = "answers never agreed (line trouble)";
    // "COM3 with 19200,N,8,1": the port and its line format.
    QByteArray portLabel() const;
    static QByteArray PortLabel(short port, const QByteArray& settings);

    // Read: the reader's whole configuration into cfg (Quick when quick), between its begin
    // line and its OK or NG line.
    bool read(modTKL482& mod, ReaderConfig& cfg, bool quick);

    // Write: prepare fills the record first (false: nothing is sent), then the write-all, then
    // after (false makes the write NG, as when the written record cannot be shown). Ends with
    // "Write OK" or "Write NG".
    bool write(modTKL482& mod, ReaderConfig& cfg, bool quick,
               const std::function<bool()>& prepare = {}, const std::function<bool()>& after = {});

    // write, and when it ends NG on a reader that still answers on the open port (no stop
    // asked), up to retries more Quick writes of what still differs, each announced by a
    // line. A noisy line still gets the work done; the read-back of each try keeps it exact.
    // One backup is kept, before the first try; when none could be kept, nothing is tried.
    bool writeRetrying(modTKL482& mod, ReaderConfig& cfg, bool quick, int retries);

    // Default, first half, before any reader is reached: the factory file, checked whole
    // (LoadSettingsForReader; kind as for it). On failure "Open TKL482 Default Info From File NG!"
    // to the sink and problems names what is wrong; cfg and bAutoRead are left as they were.
    static bool openDefault(const QString& path, ReaderConfig& cfg, bool& bAutoRead,
                            QList<QByteArray>& problems, MessageSink* sink,
                            InfoFileKind kind = InfoFileKind::Any);
    // Default, second half: "Open TKL482 Default Info From File OK!", shown (the window shows
    // the loaded record), the write-all, after as for write, then the Default OK or NG line.
    bool writeDefault(modTKL482& mod, ReaderConfig& cfg, bool quick,
                      const std::function<void()>& shown = {},
                      const std::function<bool()>& after = {});

    // Restore: a backup's whole image written back register by register where the reader
    // differs, with the read-back of a write. With holdsWhatWasLeft, what the reader holds
    // first must pass it (else nothing is kept or written). Ends with "Restore OK" or
    // "Restore NG".
    bool restoreImage(modTKL482& mod, const QByteArray& image,
                      const std::function<bool(const QByteArray&)>& holdsWhatWasLeft = {},
                      const char* change = kRestoreChange);

private:
    Reached reachOnce(const ReachRequest& request);
    void log(const char* line) const;
    // The device AutoScan or identify last heard is a TKL482 (or none was heard yet); else
    // logs what answered instead.
    bool productAllowed() const;

    void noteTrouble(ConfirmedAnswer::Outcome outcome);

    ucCOMM& m_link;
    MessageSink* m_sink;
    QByteArray m_trouble;
};
