// modTKL482: the whole configuration in one go, step by step with progress lines.
#include "config/model/IdentityAnswers.h"
#include "config/reader/ConfirmedAnswer.h"
#include "config/reader/modTKL482.h"
#include "link/DumpVote.h"
#include "link/ucCOMM.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {
constexpr int kLastEntry = 15;
constexpr double kEntryFraction = 1.0 / 31.0;

// Last step numbers of the sequences, for the progress fraction.
constexpr double kLastReadStepQuick = 16.5;
constexpr double kLastReadStep = 16.0;
constexpr double kLastWriteStep = 15.0; // the read-back
// A dump whose two images differ (a bit flipped on the line) is asked for again this many
// times in all before the read goes register by register.
constexpr int kDumpAttempts = 3;
// Share of a Quick write's progress taken by reading what the reader holds.
constexpr double kWritePreReadShare = 0.3;
// A dump moves the image twice, ten bits a byte; most of a Quick read is spent there.
constexpr double kDumpReads = 2.0;
constexpr double kBitsPerByte = 10.0;

struct Step {
    const char* name;
    std::function<bool()> run;
};

} // namespace

void modTKL482::reportProgress(double nStep) {
    if (!m_window || m_progressTotal <= 0.0)
        return;
    const double fraction = std::clamp(nStep / m_progressTotal, 0.0, 1.0);
    m_window->showProgress(m_progressBase + m_progressSpan * fraction);
}

bool modTKL482::dumpWithProgress(QByteArray& image, double fromStep, double stepSpan) {
    // The dump reports the time it has waited; against the wire time of the two images that
    // gives how far it has come.
    const qint32 baud = m_comm->BaudRate();
    const double expectedMs =
        baud > 0 ? kDumpReads * image.size() * kBitsPerByte * 1000.0 / baud : 0.0;
    const auto connection = QObject::connect(m_comm, &ucCOMM::OnDumpWait, [&](qint32 lCount) {
        if (expectedMs > 0.0)
            reportProgress(fromStep + stepSpan * std::min(1.0, lCount / expectedMs));
    });
    const bool dumped = m_comm->Dump(image);
    QObject::disconnect(connection);
    return dumped;
}

bool modTKL482::dumpAgreed(QByteArray& image, int attempts, double fromStep, double stepSpan) {
    const QPointer<ucCOMM> link = m_comm;
    std::vector<QByteArray> images;
    for (int i = 0; i < attempts && link && !link->stopRequested() && !link->OutOfStep(); ++i) {
        if (dumpWithProgress(image, fromStep, stepSpan))
            return true;
        if (!link)
            return false;
        // Nothing is pooled past a stop: the operation ends without a value.
        if (link->stopRequested())
            return false;
        const auto& got = link->DumpImages();
        images.insert(images.end(), got.begin(), got.end());
        if (const auto voted = DumpVote::Compose(images, image.size())) {
            image = *voted;
            return true;
        }
    }
    return false;
}

void modTKL482::ShowStep(double nStep, const QByteArray& szMessage, double nFraction) {
    reportProgress(nStep + nFraction);
    if (!m_window || NoProgress)
        return;
    m_window->ShowMsg("Step " + QByteArray::number(nStep + nFraction, 'f', 2) + " - " + szMessage);
}

bool modTKL482::GetTKL482Info(ReaderConfig& oConfig, bool bQuick) {
    oConfig.Valid = false;
    QuickMode = bQuick;
    ImageValid = false;
    double s = 0.5;
    m_progressTotal = bQuick ? kLastReadStepQuick : kLastReadStep;
    // Looked at after every link call: once it is null, this module may be gone too.
    const QPointer<ucCOMM> link = m_comm;
    const bool linked = !link.isNull();
    auto linkGone = [&] { return linked && link.isNull(); };

    // QuickMode is cleared on every way out (unless the module went with its link).
    struct QuickModeReset {
        bool& flag;
        const QPointer<ucCOMM>& link;
        bool linked;
        ~QuickModeReset() {
            if (!linked || link)
                flag = false;
        }
    } reset{QuickMode, link, linked};

    if (bQuick) {
        ShowStep(s, "Quick GetTKL482Info...");
        const bool dumped = dumpAgreed(EEPROMImage, kDumpAttempts, 0.5, 0.45);
        if (linkGone())
            return false;
        s = 1.0;
        ImageValid = dumped;
        ShowStep(s, dumped ? "Quick GetTKL482Info OK" : "Quick GetTKL482Info NG");
    }
    if (!link)
        return false;

    // Version: exactly two fields, serial number and version text.
    ShowStep(s, "GetVersion...");
    std::optional<IdentityAnswers::Version> parsedVersion;
    if (!link)
        return false;
    if (const auto version = ConfirmedAnswer::Ask(*link, [&] { return link->GetVersion(); })) {
        parsedVersion = IdentityAnswers::ParseVersion(*version);
        if (parsedVersion)
            link->setKnownVersion(*version);
    }
    if (linkGone())
        return false;
    s += 0.5;
    const bool versionOk = parsedVersion.has_value();
    if (versionOk) {
        oConfig.ROMSN = parsedVersion->ROMSN;
        oConfig.ROMVersion = parsedVersion->ROMVersion;
    }
    ShowStep(s, versionOk ? "GetVersion OK" : "GetVersion NG");
    if (!versionOk)
        return false;

    // Product name: a fresh polling.
    s += 0.5;
    ShowStep(s, "GetProductName...");
    if (!link)
        return false;
    // Asked afresh: what AutoScan's polling left may be a late or garbled answer.
    std::optional<QByteArray> product;
    if (const auto identity = ConfirmedAnswer::Ask(*link, [&] { return link->Polling(0, true); }))
        product = IdentityAnswers::ProductName(*identity);
    if (linkGone())
        return false;
    const bool productOk = product.has_value();
    s += 0.5;
    if (productOk)
        oConfig.ProductName = *product;
    ShowStep(s, productOk ? "GetProductName OK" : "GetProductName NG");
    if (!productOk)
        return false;

    // One setting read by one getter into its field.
    auto get = [&](auto field, auto getter) {
        return [this, &oConfig, field, getter] { return (this->*getter)(oConfig.*field); };
    };
    using C = ReaderConfig;
    using M = modTKL482;
    const std::vector<Step> steps = {
        {"GetPrefix", get(&C::Prefix, &M::GetPrefix)},
        {"GetPostfix", get(&C::Postfix, &M::GetPostfix)},
        {"GetOnRemove", get(&C::OnRemove, &M::GetOnRemove)},
        {"GetBaudrate", get(&C::BaudRate, &M::GetBaudrate)},
        {"GetLanguage", get(&C::Language, &M::GetLanguage)},
        {"GetDelimiter", get(&C::Delimiter, &M::GetDelimiter)},
        {"GetDisplayCardType", get(&C::DisplayCardType, &M::GetDisplayCardType)},
        {"GetCardConvert", get(&C::CardSNConvert, &M::GetCardConvert)},
        {"GetUseRightKeypad", get(&C::UseRightKeypad, &M::GetUseRightKeypad)},
        {"GetCardNumericSys", get(&C::CardIDNumericSystem, &M::GetCardNumericSys)},
        {"GetCardNumericSeq", get(&C::CardIDNumericSequence, &M::GetCardNumericSeq)},
        {"GetEMCardNumericSeq", get(&C::EMCardIDNumericSequence, &M::GetEMCardNumericSeq)},
        {"GetCardFilter",
         [&] {
             for (int i = 0; i < ReaderConfig::kFilterCount; ++i) {
                 if (!GetCardFilter(i, oConfig.Filter[i]))
                     return false;
             }
             return GetIDWithoutLeadingZeros(oConfig.IDWithoutLeadingZeros);
         }},
        {"GetCardInfo",
         [&] {
             for (int k = 0; k <= kLastEntry; ++k) {
                 ShowStep(s,
                          "GetCardInfo..." + QByteArray::number(k) + "/" +
                              QByteArray::number(kLastEntry),
                          k * kEntryFraction);
                 if (!GetCardInfo(k, oConfig.Convert[k]))
                     return false;
             }
             return true;
         }},
    };
    for (const auto& step : steps) {
        s += 0.5;
        ShowStep(s, QByteArray(step.name) + "...");
        const bool ok = step.run();
        if (linkGone())
            return false;
        s += 0.5;
        ShowStep(s, QByteArray(step.name) + (ok ? " OK" : " NG"));
        if (!ok)
            return false;
    }
    oConfig.Valid = true;
    return true;
}

bool modTKL482::readBeforeChange(ReaderConfig& current, bool& readOk) {
    const QPointer<ucCOMM> link = m_comm;
    const bool linked = !link.isNull();
    NoProgress = true;
    m_progressSpan = kWritePreReadShare;
    readOk = GetTKL482Info(current, true) && current.Valid;
    if (linked && !link)
        return false;
    NoProgress = false;
    m_progressBase = kWritePreReadShare;
    m_progressSpan = 1.0 - kWritePreReadShare;
    return !KeepBackups || keepBackup(current, readOk);
}

bool modTKL482::SetTKL482Info(ReaderConfig& oConfig, bool bQuick) {
    ReaderConfig current;
    bool compare = false;
    const QPointer<ucCOMM> link = m_comm;
    const bool linked = !link.isNull();
    auto linkGone = [&] { return linked && link.isNull(); };
    // The bar's share of each phase goes back to the whole bar on every way out (unless the
    // module went with its link).
    struct ProgressShare {
        double& base;
        double& span;
        const QPointer<ucCOMM>& link;
        bool linked;
        ~ProgressShare() {
            if (linked && !link)
                return;
            base = 0.0;
            span = 1.0;
        }
    } share{m_progressBase, m_progressSpan, link, linked};
    // The image the write means to leave: what the reader held, changed by the writes. Without
    // a whole image only the written registers are compared.
    QByteArray baseline;
    if (bQuick || KeepBackups) {
        bool readOk = false;
        if (!readBeforeChange(current, readOk))
            return false;
        compare = bQuick && readOk;
        if (compare && ImageValid)
            baseline = EEPROMImage;
    }
    m_written.clear();
    m_progressTotal = kLastWriteStep;
    double s = 0.5;

    // A setting equal to what the reader holds is not written again.
    auto unchanged = [&](const auto& mine, const auto& theirs) {
        return compare && mine == theirs;
    };
    auto setIf = [&](bool same, const std::function<bool()>& write) { return same || write(); };
    // One setting written by one setter from its field, unless unchanged.
    auto set = [&](auto field, auto setter) {
        return [&, field, setter] {
            return setIf(unchanged(oConfig.*field, current.*field),
                         [&] { return (this->*setter)(oConfig.*field); });
        };
    };
    using C = ReaderConfig;
    using M = modTKL482;
    const std::vector<Step> steps = {
        {"SetPrefix", set(&C::Prefix, &M::SetPrefix)},
        {"SetPostfix", set(&C::Postfix, &M::SetPostfix)},
        {"SetOnRemove", set(&C::OnRemove, &M::SetOnRemove)},
        {"SetBaudrate", set(&C::BaudRate, &M::SetBaudrate)},
        {"SetLanguage", set(&C::Language, &M::SetLanguage)},
        {"SetDelimiter", set(&C::Delimiter, &M::SetDelimiter)},
        {"SetDisplayCardType", set(&C::DisplayCardType, &M::SetDisplayCardType)},
        {"SetCardConvert", set(&C::CardSNConvert, &M::SetCardConvert)},
        {"SetUseRightKeypad", set(&C::UseRightKeypad, &M::SetUseRightKeypad)},
        {"SetCardNumericSys", set(&C::CardIDNumericSystem, &M::SetCardNumericSys)},
        {"SetCardNumericSeq", set(&C::CardIDNumericSequence, &M::SetCardNumericSeq)},
        {"SetEMCardNumericSeq", set(&C::EMCardIDNumericSequence, &M::SetEMCardNumericSeq)},
        {"SetCardFilter",
         [&] {
             for (int i = 0; i < ReaderConfig::kFilterCount; ++i) {
                 if (!setIf(unchanged(oConfig.Filter[i], current.Filter[i]),
                            [&] { return SetCardFilter(i, oConfig.Filter[i]); }))
                     return false;
             }
             // This switch is written every time, changed or not.
             return SetIDWithoutLeadingZeros(oConfig.IDWithoutLeadingZeros);
         }},
        {"SetCardInfo",
         [&] {
             for (int k = 0; k <= kLastEntry; ++k) {
                 ShowStep(s,
                          "SetCardInfo..." + QByteArray::number(k) + "/" +
                              QByteArray::number(kLastEntry),
                          k * kEntryFraction);
                 if (!setIf(unchanged(oConfig.Convert[k], current.Convert[k]),
                            [&] { return SetCardInfo(k, oConfig.Convert[k]); }))
                     return false;
             }
             return true;
         }},
    };
    for (const auto& step : steps) {
        ShowStep(s, QByteArray(step.name) + "...");
        const bool ok = step.run();
        if (linkGone())
            return false;
        s += 0.5;
        ShowStep(s, QByteArray(step.name) + (ok ? " OK" : " NG"));
        s += 0.5;
        if (!ok)
            return false;
    }
    // The reader acknowledges a write it could not store (a worn cell) the same way: only
    // reading it back tells.
    ShowStep(s, "ReadBack...");
    const bool same = readBack(baseline, s);
    if (linkGone())
        return false;
    s += 0.5;
    ShowStep(s, same ? "ReadBack OK" : "ReadBack NG");
    return same;
}
