/*
 * Finds a reader on the serial ports, makes sure it is a TKL482 and runs the read, write and
 * restore flows on it. Scanning and probing classify each answer through one identity question,
 * and their results become reason lines for the user. The flows first test the answer left on the
 * link by the last polling, then hand the work to the modTKL482 module and log one closing line.
 * Link and sink belong to the caller, and the sink may be null.
 */
#include "config/reader/ReaderSession.h"

#include "base/Wildcard.h"
#include "config/files/SettingsForReader.h"
#include "config/model/IdentityAnswers.h"
#include "config/reader/CommandPort.h"
#include "config/reader/ConfirmedAnswer.h"
#include "config/reader/modTKL482.h"
#include "link/CommDeviceMap.h"

#include <QPointer>

// The intervals are set on the caller's link itself, so they hold for its other users too.
ReaderSession::ReaderSession(ucCOMM& link, MessageSink* sink) : m_link(link), m_sink(sink) {
    m_link.CommandInterval = kCommandInterval;
    m_link.ByteInterval = kByteInterval;
}

ReaderSearch::Report ReaderSession::scan(ReaderSearch::Hooks hooks) {
    // The reader is spoken to in packet mode; raw mode is only for terminal-like use.
    m_link.setMSCommMode(false);
    // Replaces any question the caller put in the hooks; the other hooks are passed on unchanged.
    hooks.ask = AskIdentity;
    return m_link.Scan(kPattern, kSpeeds, hooks);
}

// The match is tested first, so a product name only counts as another product once the pattern has
// failed. An answer without a readable product name is Silent, even if some bytes came; they are
// returned with it.
ReaderSearch::Answer ReaderSession::AskIdentity(ucCOMM& link) {
    const QByteArray polled = link.Polling(0, true);
    if (IsTkl482(polled))
        return {ReaderSearch::Reply::Match, polled};
    if (IdentityAnswers::ProductName(polled))
        return {ReaderSearch::Reply::OtherProduct, polled};
    return {ReaderSearch::Reply::Silent, polled};
}

// Ignores case, and accepts the pattern either as plain text anywhere in the answer or as a
// wildcard pattern. An empty answer never matches, whatever the pattern.
bool ReaderSession::IsTkl482(const QByteArray& polledAnswer) {
    const QByteArray upper = polledAnswer.toUpper();
    const QByteArray pattern = QByteArray(kPattern).toUpper();
    return !upper.isEmpty() && (upper.contains(pattern) || Wildcard::Like(upper, pattern));
}

QByteArray ReaderSession::NotTkl482(const QByteArray& portName, const QByteArray& polledAnswer) {
    const auto product = IdentityAnswers::ProductName(polledAnswer);
    // Without a readable product name the raw answer is shown instead.
    return portName + ": " + (product ? *product : polledAnswer) + " is not a TKL482";
}

// Gives an empty line for Found and Stopped, which need no reason; ReasonLines drops such lines.
QByteArray ReaderSession::ReasonLine(const ReaderSearch::PortResult& result) {
    const QByteArray name = "COM" + QByteArray::number(result.port);
    switch (result.outcome) {
    case ReaderSearch::Outcome::CannotOpen:
        return OpenFailureLine(name, result.device, result.openError);
    case ReaderSearch::Outcome::Silent:
        return OpenFailureLine(name, result.device, QString::fromLatin1(kNothingAnswered));
    case ReaderSearch::Outcome::OtherProduct:
        return NotTkl482(name, result.polled);
    case ReaderSearch::Outcome::Found:
    case ReaderSearch::Outcome::Stopped:
        break;
    }
    return {};
}

QList<QByteArray> ReaderSession::ReasonLines(const ReaderSearch::Report& report) {
    if (report.noPorts)
        return {kNoPorts};
    QList<QByteArray> lines;
    for (const ReaderSearch::PortResult& result : report.ports) {
        const QByteArray line = ReasonLine(result);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

bool ReaderSession::connect(const ConnectOptions& options, QByteArray& reason) {
    // Port 0 means search: the scan picks port and speed, and options.baud is not used.
    if (options.port == 0) {
        if (!scan().found) {
            reason = kNotFound;
            return false;
        }
        return true;
    }
    if (options.port < 1 || options.port > CommDeviceMap::kHighestPort) {
        reason = "no port COM" + QByteArray::number(options.port);
        return false;
    }
    // A speed of 0 or less falls back to 19200.
    return openCommandPort(m_link, options.port, options.baud > 0 ? options.baud : 19200, reason);
}

ReaderSession::Answer ReaderSession::connectPort(int port, qint32 baud, QByteArray& reason) {
    const QByteArray name = "COM" + QByteArray::number(port);
    if (port < 1 || port > CommDeviceMap::kHighestPort) {
        reason = "no port " + name;
        return Answer::CannotOpen;
    }
    // A given speed is the only one tried; with 0 or less the known speeds are tried in the order
    // speedOrder makes from kFirstSpeed.
    const QList<QByteArray> speeds = baud > 0 ? QList<QByteArray>{QByteArray::number(baud)}
                                              : ReaderSearch::speedOrder(kSpeeds, kFirstSpeed);
    m_link.setMSCommMode(false);
    ReaderSearch::Hooks hooks;
    hooks.ask = AskIdentity;
    const ReaderSearch::PortResult result = ReaderSearch::probe(m_link, port, speeds, hooks);
    switch (result.outcome) {
    case ReaderSearch::Outcome::Found:
        return Answer::Reader;
    case ReaderSearch::Outcome::CannotOpen:
        reason = "cannot open " + OpenFailureLine(name, {}, result.openError);
        return Answer::CannotOpen;
    case ReaderSearch::Outcome::OtherProduct:
        reason = NotTkl482(name, result.polled);
        return Answer::OtherProduct;
    case ReaderSearch::Outcome::Silent:
    // A stopped probe is reported like a silent one, so the caller cannot tell them apart by the
    // result.
    case ReaderSearch::Outcome::Stopped:
        break;
    }
    reason = "the reader did not answer on " + name;
    return Answer::Silent;
}

QByteArray ReaderSession::portLabel() const {
    return PortLabel(m_link.CommPort(), m_link.Settings());
}

QByteArray ReaderSession::PortLabel(short port, const QByteArray& settings) {
    return "COM" + QByteArray::number(port) + " with " + settings;
}

bool ReaderSession::identify(ReaderIdentity& id) {
    return identifyAnswer(id, m_link.AutoScanReceive()) == Answer::Reader;
}

bool ReaderSession::identify(ReaderIdentity& id, const QByteArray& polledAnswer) {
    return identifyAnswer(id, polledAnswer) == Answer::Reader;
}

// The port fields are filled before the reader is asked, so they are set even when it does not
// answer.
ReaderSession::Answer ReaderSession::identifyAnswer(ReaderIdentity& id,
                                                    const QByteArray& polledAnswer) {
    id.portName = "COM" + QByteArray::number(m_link.CommPort());
    id.device = CommDeviceMap::deviceFor(m_link.CommPort());
    id.baud = m_link.BaudRate();
    if (m_sink)
        m_sink->ShowMsg("COM Port: " + portLabel());
    // An earlier polling answer may be a late reply or one garbled on the line; it is not
    // counted towards the identity.
    Q_UNUSED(polledAnswer);
    return askIdentity(id);
}

// Fills the identity as far as it gets: the product name is also set for OtherProduct, so the
// caller can name the device, while serial number and version are set only when the result is
// Reader.
ReaderSession::Answer ReaderSession::askIdentity(ReaderIdentity& id) {
    const QPointer<ucCOMM> alive(&m_link);
    const auto polled = ConfirmedAnswer::Ask(m_link, [&] { return m_link.Polling(0, true); });
    // The pointer is tested before anything else because m_link is a plain reference and may
    // dangle once the question has returned.
    if (!alive || !polled)
        return Answer::Silent;
    const auto product = IdentityAnswers::ProductName(*polled);
    if (!product)
        return Answer::Silent;
    id.productName = *product;
    // Nothing more is sent to a device that is not a TKL482.
    if (!IsTkl482(*polled))
        return Answer::OtherProduct;
    const auto answer = ConfirmedAnswer::Ask(m_link, [&] { return m_link.GetVersion(); });
    if (!alive || !answer)
        return Answer::Silent;
    const auto version = IdentityAnswers::ParseVersion(*answer);
    if (!version)
        return Answer::Silent;
    id.romSN = version->ROMSN;
    id.romVersion = version->ROMVersion;
    // Remembered only after it has been parsed, so an unreadable version text does not reach the
    // link.
    m_link.setKnownVersion(*answer);
    return Answer::Reader;
}

// Judges by the last polling answer without sending anything. An empty answer passes, as it says
// nothing about the product; only an answer that fails the match blocks the flow, with a line to
// the sink.
bool ReaderSession::productAllowed() const {
    const QByteArray polled = m_link.AutoScanReceive();
    if (polled.isEmpty() || IsTkl482(polled))
        return true;
    if (m_sink)
        m_sink->ShowMsg(NotTkl482("COM" + QByteArray::number(m_link.CommPort()), polled));
    return false;
}

void ReaderSession::log(const char* line) const {
    if (m_sink)
        m_sink->ShowMsg(line);
}

// Each flow looks at its own pointer to the link after every step that waits: a holder destroyed
// meanwhile (a window closed by the system) took the session and the sink with it.
bool ReaderSession::read(modTKL482& mod, ReaderConfig& cfg, bool quick) {
    const QPointer<ucCOMM> alive(&m_link);
    log(kReadBegin);
    // A refused product skips the module call, yet still ends with the NG line.
    const bool ok = productAllowed() && mod.GetTKL482Info(cfg, quick);
    if (!alive)
        return false;
    log(ok ? kReadOk : kReadNg);
    return ok;
}

bool ReaderSession::write(modTKL482& mod, ReaderConfig& cfg, bool quick,
                          const std::function<bool()>& prepare,
                          const std::function<bool()>& after) {
    const QPointer<ucCOMM> alive(&m_link);
    // The order matters: prepare runs after the product check and before the module writes, so
    // returning false there leaves the reader untouched. The after step runs only when the write
    // succeeded and the link still exists. If it returns false the result is NG although the
    // settings are already in the reader.
    const bool ok = productAllowed() && (!prepare || prepare()) && mod.SetTKL482Info(cfg, quick) &&
                    alive && (!after || after());
    // Tested again because the link may also have gone during prepare, the write or after.
    if (!alive)
        return false;
    log(ok ? kWriteOk : kWriteNg);
    return ok;
}

// The retries come on top of the first write: with retries = 2 there are at most three writes. A
// closed port or a requested stop ends the loop early.
bool ReaderSession::writeRetrying(modTKL482& mod, ReaderConfig& cfg, bool quick, int retries) {
    const QPointer<ucCOMM> alive(&m_link);
    bool ok = write(mod, cfg, quick);
    for (int i = 1; !ok && i <= retries && alive && m_link.PortOpen() && !m_link.stopRequested();
         ++i) {
        if (!productAllowed())
            break;
        if (m_sink)
            m_sink->ShowMsg("Write NG - trying again, writing what still differs (" +
                            QByteArray::number(i) + " of " + QByteArray::number(retries) + ")");
        // Quick whatever the caller chose: the module then reads the reader first and skips
        // settings that already match, so a retry mostly writes what the failed pass left undone.
        ok = write(mod, cfg, true);
    }
    return alive && ok;
}

bool ReaderSession::openDefault(const QString& path, ReaderConfig& cfg, bool& bAutoRead,
                                QList<QByteArray>& problems, MessageSink* sink, InfoFileKind kind) {
    // The list of problems decides: the file counts as opened only when it is empty. The caller
    // gets the list in either case, the sink only a general line.
    problems = LoadSettingsForReader(path, cfg, bAutoRead, {}, "nothing written", kind);
    if (problems.isEmpty())
        return true;
    if (sink)
        sink->ShowMsg(kDefaultOpenNg);
    return false;
}

bool ReaderSession::writeDefault(modTKL482& mod, ReaderConfig& cfg, bool quick,
                                 const std::function<void()>& shown,
                                 const std::function<bool()>& after) {
    const QPointer<ucCOMM> alive(&m_link);
    log(kDefaultOpenOk);
    // Runs before anything is sent. The link may be gone when it returns, hence the test that
    // follows.
    if (shown)
        shown();
    if (!alive)
        return false;
    const bool ok =
        productAllowed() && mod.SetTKL482Info(cfg, quick) && alive && (!after || after());
    if (!alive)
        return false;
    log(ok ? kDefaultWriteOk : kDefaultWriteNg);
    return ok;
}

bool ReaderSession::restoreImage(modTKL482& mod, const QByteArray& image) {
    const QPointer<ucCOMM> alive(&m_link);
    // The image is handed to the module only after the product check, so a device known to be
    // another product does not receive it.
    const bool ok = productAllowed() && mod.SetEEPROMImage(image);
    if (!alive)
        return false;
    log(ok ? kRestoreOk : kRestoreNg);
    return ok;
}
