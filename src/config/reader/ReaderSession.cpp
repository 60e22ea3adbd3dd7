#include "config/reader/ReaderSession.h"

#include "config/files/SettingsForReader.h"
#include "config/model/IdentityAnswers.h"
#include "config/reader/CommandPort.h"
#include "config/reader/ConfirmedAnswer.h"
#include "config/reader/modTKL482.h"
#include "link/CommDeviceMap.h"
#include "link/PortName.h"

#include <QPointer>

ReaderSession::ReaderSession(ucCOMM& link, MessageSink* sink) : m_link(link), m_sink(sink) {
    m_link.CommandInterval = kCommandInterval;
    m_link.ByteInterval = kByteInterval;
}

ReaderSearch::Report ReaderSession::scan(ReaderSearch::Hooks hooks) {
    // The reader is spoken to in packet mode; raw mode is only for terminal-like use.
    m_link.setMSCommMode(false);
    hooks.ask = AskIdentity;
    return m_link.Scan(kPattern, kSpeeds, hooks);
}

ReaderSearch::Answer ReaderSession::AskIdentity(ucCOMM& link) {
    const QPointer<ucCOMM> alive(&link);
    QByteArray polled = link.Polling(0, true);
    // A reply came but was not taken (spoiled, or the line not yet shown in step): once more.
    if (alive && polled.isEmpty() && !link.IsTimeout() && !link.KeepsSending())
        polled = link.Polling(0, true);
    if (!alive || IsTkl482(polled))
        return {ReaderSearch::Reply::Match, polled};
    if (polled.isEmpty())
        return {ReaderSearch::Reply::Silent, polled};
    // Another product ends the search on this port: asked once more, so that a TKL482 answer
    // spoiled on the line is not taken for one.
    const QByteArray again = link.Polling(0, true);
    if (!alive || IsTkl482(again))
        return {ReaderSearch::Reply::Match, again};
    if (again == polled)
        return {ReaderSearch::Reply::OtherProduct, polled};
    return {ReaderSearch::Reply::Silent, {}};
}

bool ReaderSession::IsTkl482(const QByteArray& polledAnswer) {
    return IdentityAnswers::IsTkl482(polledAnswer);
}

QByteArray ReaderSession::NotTkl482(const QByteArray& portName, const QByteArray& polledAnswer) {
    return IdentityAnswers::NotTkl482Line(portName, IdentityAnswers::AnsweredProduct(polledAnswer));
}

QByteArray ReaderSession::ReasonLine(const ReaderSearch::PortResult& result) {
    const QByteArray name = portName(result.port);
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

ReaderSession::ScanPlan ReaderSession::PlanScan(const QList<int>& ports, qint32 speed) {
    const ReaderSearch::Remembered last = ReaderSearch::remembered(QByteArray(kPattern).toUpper());
    ScanPlan plan;
    plan.speeds = speed > 0 ? QList<QByteArray>{QByteArray::number(speed)}
                            : ReaderSearch::speedOrder(kSpeeds, last.speed);
    for (const int port : ports) {
        if (port == last.port)
            plan.order.prepend(port);
        else
            plan.order.append(port);
    }
    return plan;
}

void ReaderSession::RememberFound(int port, qint32 speed) {
    ReaderSearch::remember(QByteArray(kPattern).toUpper(), port, speed);
}

QByteArray ReaderSession::SilentLine(const QByteArray& portName, qint32 baud) {
    if (baud > 0)
        return portName + ": the reader did not answer at " + QByteArray::number(baud) + " bit/s";
    const QList<qint32>& speeds = ReaderSpeeds::All();
    return portName + ": the reader did not answer at any speed, " +
           QByteArray::number(speeds.first()) + " to " + QByteArray::number(speeds.last()) +
           " bit/s";
}

ReaderSession::Reached ReaderSession::reach(const ReachRequest& request) {
    m_trouble.clear();
    Reached reached = reachOnce(request);
    const QByteArray& name = reached.id.portName;
    switch (reached.answer) {
    case Answer::Reader:
        break;
    case Answer::CannotOpen:
        reached.reason = reached.openError == QLatin1String(ucCOMM::kKeepsSending)
                             ? name + ": " + ucCOMM::kKeepsSending
                             : "cannot open " + OpenFailureLine(name, {}, reached.openError);
        break;
    case Answer::OtherProduct:
        reached.reason = reached.id.productName.isEmpty()
                             ? NotTkl482(name, reached.polled)
                             : name + ": " + reached.id.productName + " is not a TKL482";
        break;
    case Answer::Silent:
        // Answers that came but never agreed, or a device that never falls quiet, are no
        // silence.
        if (!m_trouble.isEmpty()) {
            reached.reason = name + ": " + m_trouble;
            break;
        }
        reached.reason = SilentLine(name, reached.stage == ReachStage::Identify ? m_link.BaudRate()
                                                                                : request.baud);
        break;
    }
    return reached;
}

ReaderSession::Reached ReaderSession::reachOnce(const ReachRequest& request) {
    Reached reached;
    const QByteArray name = portName(request.port);
    reached.id.portName = name;
    if (request.port < 1 || request.port > CommDeviceMap::kHighestPort) {
        reached.answer = Answer::CannotOpen;
        reached.openError = QStringLiteral("no such port");
        return reached;
    }
    // The reader is spoken to in packet mode; raw mode is only for terminal-like use.
    m_link.setMSCommMode(false);
    if (request.baud > 0) {
        // A known speed: the port is opened at it and the identity exchange is the probe.
        m_link.setCommPort(static_cast<short>(request.port));
        m_link.setBaudRate(request.baud);
        m_link.setPortOpen(true);
        if (!m_link.PortOpen()) {
            reached.answer = Answer::CannotOpen;
            reached.openError = m_link.PortOpenError();
            return reached;
        }
        if (!m_link.StartClean()) {
            reached.answer = Answer::CannotOpen;
            reached.openError = m_link.KeepsSending() ? QString::fromLatin1(ucCOMM::kKeepsSending)
                                                      : QStringLiteral("the port closed at once");
            return reached;
        }
    } else {
        // An unknown one is found as a scan finds it, at each speed in turn.
        ReaderSearch::Hooks hooks;
        hooks.ask = AskIdentity;
        const ReaderSearch::PortResult result = ReaderSearch::probe(
            m_link, request.port, ReaderSearch::speedOrder(kSpeeds, kFirstSpeed), hooks);
        reached.polled = result.polled;
        switch (result.outcome) {
        case ReaderSearch::Outcome::Found:
            break;
        case ReaderSearch::Outcome::CannotOpen:
            reached.answer = Answer::CannotOpen;
            reached.openError = result.openError;
            return reached;
        case ReaderSearch::Outcome::OtherProduct:
            reached.stage = ReachStage::Probe;
            reached.answer = Answer::OtherProduct;
            reached.id.productName =
                IdentityAnswers::ProductName(result.polled).value_or(QByteArray());
            return reached;
        case ReaderSearch::Outcome::Silent:
        case ReaderSearch::Outcome::Stopped:
            reached.stage = ReachStage::Probe;
            reached.answer = Answer::Silent;
            return reached;
        }
    }
    reached.stage = ReachStage::Identify;
    const QByteArray seed =
        request.baud > 0 && !request.seed.isEmpty() ? request.seed : m_link.AutoScanReceive();
    reached.answer = identifyAnswer(reached.id, seed);
    return reached;
}

QByteArray ReaderSession::portLabel() const {
    return PortLabel(m_link.CommPort(), m_link.Settings());
}

QByteArray ReaderSession::PortLabel(short port, const QByteArray& settings) {
    return portName(port) + " with " + settings;
}

ReaderSession::Answer ReaderSession::identifyAnswer(ReaderIdentity& id,
                                                    const QByteArray& polledAnswer) {
    id.portName = portName(m_link.CommPort());
    id.device = CommDeviceMap::deviceFor(m_link.CommPort());
    id.baud = m_link.BaudRate();
    if (m_sink)
        m_sink->ShowMsg("COM Port: " + portLabel());
    return askIdentity(id, polledAnswer);
}

ReaderSession::Answer ReaderSession::askIdentity(ReaderIdentity& id, const QByteArray& seed) {
    const QPointer<ucCOMM> alive(&m_link);
    m_trouble.clear();
    // The answer the probe got counts as the first of the polling answers only on a line shown
    // to be in step, and only when it names a TKL482 (the probe asked for nothing else).
    const QByteArray first = m_link.InStep() && IsTkl482(seed) ? seed : QByteArray();
    const ConfirmedAnswer::Result polled = ConfirmedAnswer::AskFor(
        m_link, [&] { return m_link.Polling(0, true); }, ConfirmedAnswer::kAttempts, first);
    if (!alive)
        return Answer::Silent;
    if (!polled.answer) {
        noteTrouble(polled.outcome);
        return Answer::Silent;
    }
    const auto product = IdentityAnswers::ProductName(*polled.answer);
    // Nothing more is sent to a device that is not a TKL482; one that answered without the
    // product's fields is named by what it sent.
    if (!IsTkl482(*polled.answer)) {
        id.productName = product ? *product : *polled.answer;
        return Answer::OtherProduct;
    }
    // A TKL482 answer of one field is no identity.
    if (!product)
        return Answer::Silent;
    id.productName = *product;
    const ConfirmedAnswer::Result answer =
        ConfirmedAnswer::AskFor(m_link, [&] { return m_link.GetVersion(); });
    if (!alive)
        return Answer::Silent;
    if (!answer.answer) {
        noteTrouble(answer.outcome);
        return Answer::Silent;
    }
    const auto version = IdentityAnswers::ParseVersion(*answer.answer);
    if (!version)
        return Answer::Silent;
    id.romSN = version->ROMSN;
    id.romVersion = version->ROMVersion;
    m_link.setKnownVersion(*answer.answer);
    m_link.setFreshIdentity(*polled.answer, *answer.answer);
    return Answer::Reader;
}

void ReaderSession::noteTrouble(ConfirmedAnswer::Outcome outcome) {
    if (outcome == ConfirmedAnswer::Outcome::Disagreed)
        m_trouble = kLineTrouble;
    else if (outcome == ConfirmedAnswer::Outcome::KeepsSending)
        m_trouble = ucCOMM::kKeepsSending;
}

bool ReaderSession::productAllowed() const {
    const QByteArray polled = m_link.AutoScanReceive();
    if (polled.isEmpty() || IsTkl482(polled))
        return true;
    if (m_sink)
        m_sink->ShowMsg(NotTkl482(portName(m_link.CommPort()), polled));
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
    mod.ChangeName = kWriteChange;
    const bool ok = productAllowed() && (!prepare || prepare()) && mod.SetTKL482Info(cfg, quick) &&
                    alive && (!after || after());
    if (!alive)
        return false;
    log(ok ? kWriteOk : kWriteNg);
    return ok;
}

bool ReaderSession::writeRetrying(modTKL482& mod, ReaderConfig& cfg, bool quick, int retries) {
    const QPointer<ucCOMM> alive(&m_link);
    mod.BackupError.clear();
    bool ok = write(mod, cfg, quick);
    // A write that could keep no backup wrote nothing: trying again would not change that.
    if (!ok && alive && !mod.BackupError.isEmpty())
        return false;
    // One backup for the command: the tries after the first write onto what it left.
    const bool keep = mod.KeepBackups;
    mod.KeepBackups = false;
    for (int i = 1; !ok && i <= retries && alive && m_link.PortOpen() && !m_link.stopRequested();
         ++i) {
        if (!productAllowed())
            break;
        if (m_sink)
            m_sink->ShowMsg("Write NG - trying again, writing what still differs (" +
                            QByteArray::number(i) + " of " + QByteArray::number(retries) + ")");
        ok = write(mod, cfg, true);
    }
    if (alive)
        mod.KeepBackups = keep;
    return alive && ok;
}

bool ReaderSession::openDefault(const QString& path, ReaderConfig& cfg, bool& bAutoRead,
                                QList<QByteArray>& problems, MessageSink* sink, InfoFileKind kind) {
    problems = LoadSettingsForReader(path, cfg, bAutoRead, {}, kNothingWritten, kind);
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
    if (shown)
        shown();
    if (!alive)
        return false;
    mod.ChangeName = kDefaultChange;
    const bool ok =
        productAllowed() && mod.SetTKL482Info(cfg, quick) && alive && (!after || after());
    if (!alive)
        return false;
    log(ok ? kDefaultWriteOk : kDefaultWriteNg);
    return ok;
}

bool ReaderSession::restoreImage(modTKL482& mod, const QByteArray& image,
                                 const std::function<bool(const QByteArray&)>& holdsWhatWasLeft,
                                 const char* change) {
    const QPointer<ucCOMM> alive(&m_link);
    mod.ChangeName = change;
    const bool ok = productAllowed() && mod.SetEEPROMImage(image, holdsWhatWasLeft);
    if (!alive)
        return false;
    log(ok ? kRestoreOk : kRestoreNg);
    return ok;
}
