#pragma once

#include "config/files/SettingsFile.h"
#include "config/model/ReaderSpeeds.h"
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
    static constexpr char kPattern[] = "TKL*482*";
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

    // Sets the link's command and byte spacing for the reader.
    explicit ReaderSession(ucCOMM& link, MessageSink* sink = nullptr);

    static constexpr char kNoPorts[] = "no serial ports found";

    // Whether a polling answer is one of a TKL482: the product pattern as AutoScan matches it.
    // Nothing else is read or written, whichever way the port was reached.
    static bool IsTkl482(const QByteArray& polledAnswer);
    // "COM1: ABC-100 is not a TKL482": what answered instead.
    static QByteArray NotTkl482(const QByteArray& portName, const QByteArray& polledAnswer);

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
    // scan() when no port is given, else opens that port at the given speed (19200 when 0).
    // False with a one-line reason when no reader could be reached.
    // Whatever waits in a newly opened port is discarded first (ucCOMM::StartClean).
    bool connect(const ConnectOptions& options, QByteArray& reason);
    // Looks for the reader on one port only: at the given speed, or at every speed of the list
    // (19200 first) when baud is 0; the port stays open at the speed that answered. For
    // working on several readers at once, each on its own link. Anything but Reader comes with
    // a one-line reason; a device that names another product ends the search on that port.
    Answer connectPort(int port, qint32 baud, QByteArray& reason);
    // Who the reader on the open port is: the product from the polling answer AutoScan left
    // (or a fresh polling when none was left), firmware serial number and version from the
    // version answer. Logs the port line to the sink. False when either answer is missing or
    // malformed (the reader did not answer) or when the product is not a TKL482 (then
    // id.productName names it and the version is not asked for).
    bool identify(ReaderIdentity& id);
    // The same with the polling answer got by another link to this port (a scan that probed
    // every port at once, each on its own link).
    bool identify(ReaderIdentity& id, const QByteArray& polledAnswer);
    // identify, telling silence from another product. The polling answer given (or left by
    // AutoScan) only tells that someone answered: the identity is asked afresh (askIdentity).
    Answer identifyAnswer(ReaderIdentity& id, const QByteArray& polledAnswer = {});
    // The identity exchange itself, without the port line: polling, then (from a TKL482 only)
    // the version, each asked until two answers in a row agree, never taken from an answer
    // got earlier. Fills id.productName once the product is known, romSN and romVersion once
    // the reader is known.
    Answer askIdentity(ReaderIdentity& id);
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
    // differs, with the read-back of a write. Ends with "Restore OK" or "Restore NG".
    bool restoreImage(modTKL482& mod, const QByteArray& image);

private:
    void log(const char* line) const;
    // The device AutoScan or identify last heard is a TKL482 (or none was heard yet); else
    // logs what answered instead.
    bool productAllowed() const;

    ucCOMM& m_link;
    MessageSink* m_sink;
};
