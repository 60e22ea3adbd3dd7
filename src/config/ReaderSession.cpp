#include "ReaderSession.h"

#include "CommDeviceMap.h"
#include "ConfirmedAnswer.h"
#include "IdentityAnswers.h"
#include "SettingsForReader.h"
#include "Wildcard.h"
#include "modTKL482.h"

#include <QPointer>

ReaderSession::ReaderSession(ucCOMM& link, MessageSink* sink) : m_link(link), m_sink(sink) {
    m_link.CommandInterval = kCommandInterval;
    m_link.ByteInterval = kByteInterval;
}

bool ReaderSession::scan() {
    // The reader is spoken to in packet mode; raw mode is only for terminal-like use.
    m_link.setMSCommMode(false);
    return m_link.AutoScan(kPattern, true, kSpeeds);
}

// contains finds the pattern anywhere inside a longer answer, and Like handles wildcards in it.
// Both sides are put in upper case, so case does not matter, and an empty answer never matches.
bool ReaderSession::IsTkl482(const QByteArray& polledAnswer) {
    const QByteArray upper = polledAnswer.toUpper();
    const QByteArray pattern = QByteArray(kPattern).toUpper();
    return !upper.isEmpty() && (upper.contains(pattern) || Wildcard::Like(upper, pattern));
}

QByteArray ReaderSession::NotTkl482(const QByteArray& portName, const QByteArray& polledAnswer) {
    const auto product = IdentityAnswers::ProductName(polledAnswer);
    return portName + ": " + (product ? *product : polledAnswer) + " is not a TKL482";
}

QByteArray ReaderSession::OpenFailureLine(const QByteArray& portName, const QString& device,
                                          const QString& reason) {
    QString text = reason;
    if (text.contains(QLatin1String("permission denied")))
        text += QStringLiteral(" - serial ports belong to the group dialout");
    // The device is added only when it is known and the reason does not name it already: COM3 on
    // /dev/ttyS2 with the reason "busy" gives "COM3 (/dev/ttyS2): busy".
    const QByteArray where = device.isEmpty() || text.contains(device)
                                 ? portName
                                 : portName + " (" + device.toLocal8Bit() + ")";
    return where + ": " + text.toLocal8Bit();
}

QList<QByteArray> ReaderSession::scanFailures() const {
    const QList<CommDeviceEntry> entries = CommDeviceMap::current();
    if (entries.isEmpty())
        return {kNoPorts};
    QList<QByteArray> lines;
    for (const ucCOMM::PortOpenFailure& failure : m_link.ScanOpenFailures()) {
        const QByteArray name = "COM" + QByteArray::number(failure.port);
        const QString device = CommDeviceMap::deviceFor(failure.port, entries);
        if (device.isEmpty())
            continue; // the remembered port, no longer in the list
        lines.append(OpenFailureLine(name, device, failure.reason));
    }
    return lines;
}

bool ReaderSession::connect(const ConnectOptions& options, QByteArray& reason) {
    if (options.port == 0) {
        if (!scan()) {
            reason = kNotFound;
            return false;
        }
        return true;
    }
    if (options.port < 1 || options.port > CommDeviceMap::kHighestPort) {
        reason = "no port COM" + QByteArray::number(options.port);
        return false;
    }
    m_link.setMSCommMode(false);
    m_link.setCommPort(static_cast<short>(options.port));
    m_link.setBaudRate(options.baud > 0 ? options.baud : 19200);
    m_link.setPortOpen(true);
    if (!m_link.PortOpen()) {
        reason = "cannot open " + OpenFailureLine("COM" + QByteArray::number(options.port), {},
                                                  m_link.PortOpenError());
        return false;
    }
    if (!m_link.StartClean()) {
        reason = "cannot open COM" + QByteArray::number(options.port) + ": the port closed at once";
        return false;
    }
    return true;
}

ReaderSession::Answer ReaderSession::connectPort(int port, qint32 baud, QByteArray& reason) {
    const QByteArray name = "COM" + QByteArray::number(port);
    if (port < 1 || port > CommDeviceMap::kHighestPort) {
        reason = "no port " + name;
        return Answer::CannotOpen;
    }
    QList<qint32> speeds{baud > 0 ? baud : 19200};
    if (baud <= 0) {
        for (const QByteArray& speed : QByteArray(kSpeeds).split(',')) {
            if (speed.toInt() != 19200)
                speeds.append(speed.toInt());
        }
    }
    m_link.setMSCommMode(false);
    m_link.setCommPort(static_cast<short>(port));
    m_link.setBaudRate(speeds.first());
    m_link.setPortOpen(true);
    if (!m_link.PortOpen()) {
        reason = "cannot open " + OpenFailureLine(name, {}, m_link.PortOpenError());
        return Answer::CannotOpen;
    }
    if (!m_link.StartClean()) {
        reason = "cannot open " + name + ": the port closed at once";
        return Answer::CannotOpen;
    }
    for (const qint32 speed : speeds) {
        m_link.setBaudRate(speed);
        if (m_sink)
            m_sink->ShowMsg("Scan " + name + ", BaudRate=" + QByteArray::number(speed));
        const QByteArray reply = m_link.Polling(0, true);
        if (IsTkl482(reply))
            return Answer::Reader;
        // A device that names itself is no reader at any other speed either.
        if (IdentityAnswers::ProductName(reply)) {
            m_link.setPortOpen(false);
            reason = NotTkl482(name, reply);
            return Answer::OtherProduct;
        }
        if (m_link.stopRequested())
            break;
    }
    m_link.setPortOpen(false);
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

ReaderSession::Answer ReaderSession::identifyAnswer(ReaderIdentity& id,
                                                    const QByteArray& polledAnswer) {
    // Port, device and speed are filled in before anything is asked, so the caller has them for a
    // message even when the reader stays silent.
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

// Fills id step by step: the product name is set once it is confirmed, also for another product,
// while serial and version are set only on the way to Reader. An answer that cannot be parsed
// counts as Silent, like none at all.
ReaderSession::Answer ReaderSession::askIdentity(ReaderIdentity& id) {
    const QPointer<ucCOMM> alive(&m_link);
    const auto polled = ConfirmedAnswer::Ask(m_link, [&] { return m_link.Polling(0, true); });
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
    m_link.setKnownVersion(*answer);
    return Answer::Reader;
}

// Sends nothing: it judges the last polling answer the link holds. An empty one passes, because
// without an answer there is no sign of another product.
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
    // Each step of the chain runs only if the one before succeeded: prepare can still stop the
    // write before the module begins, and after runs once the write went through and the link
    // still exists. An empty function counts as success.
    const bool ok = productAllowed() && (!prepare || prepare()) && mod.SetTKL482Info(cfg, quick) &&
                    alive && (!after || after());
    if (!alive)
        return false;
    log(ok ? kWriteOk : kWriteNg);
    return ok;
}

// retries counts the extra attempts, so 2 allows up to three writes. The first uses the caller's
// quick, the later ones force it to true. In the loop condition alive must stand before the calls
// on m_link, which would otherwise reach a destroyed link.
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
        ok = write(mod, cfg, true);
    }
    return alive && ok;
}

bool ReaderSession::openDefault(const QString& path, ReaderConfig& cfg, bool& bAutoRead,
                                QList<QByteArray>& problems, MessageSink* sink, InfoFileKind kind) {
    // Success is not logged here: writeDefault logs it as its first step, so it belongs after this
    // call.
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
    // shown is the caller's code and may take the link down with a closed window, hence the test
    // right after it.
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
