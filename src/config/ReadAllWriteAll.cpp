// modTKL482: the whole configuration in one go, step by step with progress lines.
#include "modTKL482.h"
#include "ucCOMM.h"

#include <functional>
#include <vector>

namespace {
constexpr int kLastEntry = 15;
constexpr double kEntryFraction = 1.0 / 31.0;

struct Step {
    const char* name;
    std::function<bool()> run;
};
} // namespace

void modTKL482::ShowStep(double nStep, const QByteArray& szMessage, double nFraction) {
    if (!window_ || NoProgress)
        return;
    window_->ShowMsg("Step " + QByteArray::number(nStep + nFraction, 'f', 2) + " - " + szMessage);
}

bool modTKL482::GetTKL482Info(ReaderConfig& oConfig, bool bQuick) {
    oConfig.Valid = false;
    QuickMode = bQuick;
    ImageValid = false;
    double s = 0.5;

    // QuickMode is cleared on every way out.
    struct QuickModeReset {
        bool& flag;
        ~QuickModeReset() { flag = false; }
    } reset{QuickMode};

    if (bQuick) {
        ShowStep(s, "Quick GetTKL482Info...");
        bool dumped = comm_ && comm_->Dump(EEPROMImage);
        if (!dumped && comm_)
            dumped = comm_->Dump(EEPROMImage);
        s = 1.0;
        ImageValid = dumped;
        ShowStep(s, dumped ? "Quick GetTKL482Info OK" : "Quick GetTKL482Info NG");
    }
    if (!comm_)
        return false;

    // Version: exactly two fields, serial number and version text.
    ShowStep(s, "GetVersion...");
    const QByteArray version = comm_->GetVersion();
    s += 0.5;
    const auto versionFields = version.split(',');
    const bool versionOk = !comm_->IsTimeout() && versionFields.size() == 2;
    if (versionOk) {
        oConfig.ROMSN = versionFields[0];
        oConfig.ROMVersion = versionFields[1];
    }
    ShowStep(s, versionOk ? "GetVersion OK" : "GetVersion NG");
    if (!versionOk)
        return false;

    // Product name: what AutoScan's polling left, or a fresh polling.
    s += 0.5;
    ShowStep(s, "GetProductName...");
    QByteArray identity = comm_->AutoScanReceive();
    bool productOk = true;
    if (identity.isEmpty()) {
        identity = comm_->Polling(0, true);
        productOk = !comm_->IsTimeout();
    }
    const auto identityFields = identity.split(',');
    productOk = productOk && identityFields.size() >= 2;
    s += 0.5;
    if (productOk)
        oConfig.ProductName = identityFields[0];
    ShowStep(s, productOk ? "GetProductName OK" : "GetProductName NG");
    if (!productOk)
        return false;

    const std::vector<Step> steps = {
        {"GetPrefix", [&] { return GetPrefix(oConfig.Prefix); }},
        {"GetPostfix", [&] { return GetPostfix(oConfig.Postfix); }},
        {"GetOnRemove", [&] { return GetOnRemove(oConfig.OnRemove); }},
        {"GetBaudrate", [&] { return GetBaudrate(oConfig.BaudRate); }},
        {"GetLanguage", [&] { return GetLanguage(oConfig.Language); }},
        {"GetDelimiter", [&] { return GetDelimiter(oConfig.Delimiter); }},
        {"GetDisplayCardType", [&] { return GetDisplayCardType(oConfig.DisplayCardType); }},
        {"GetCardConvert", [&] { return GetCardConvert(oConfig.CardSNConvert); }},
        {"GetUseRightKeypad", [&] { return GetUseRightKeypad(oConfig.UseRightKeypad); }},
        {"GetCardNumericSys", [&] { return GetCardNumericSys(oConfig.CardIDNumericSystem); }},
        {"GetCardNumericSeq", [&] { return GetCardNumericSeq(oConfig.CardIDNumericSequence); }},
        {"GetEMCardNumericSeq",
         [&] { return GetEMCardNumericSeq(oConfig.EMCardIDNumericSequence); }},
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
        s += 0.5;
        ShowStep(s, QByteArray(step.name) + (ok ? " OK" : " NG"));
        if (!ok)
            return false;
    }
    oConfig.Valid = true;
    return true;
}

bool modTKL482::SetTKL482Info(ReaderConfig& oConfig, bool bQuick) {
    ReaderConfig current;
    bool compare = false;
    if (bQuick) {
        NoProgress = true;
        compare = GetTKL482Info(current, true) && current.Valid;
        NoProgress = false;
    }
    double s = 0.5;

    // A setting equal to what the reader holds is not written again.
    auto unchanged = [&](const auto& mine, const auto& theirs) {
        return compare && mine == theirs;
    };
    auto setIf = [&](bool same, const std::function<bool()>& write) { return same || write(); };

    const std::vector<Step> steps = {
        {"SetPrefix",
         [&] {
             return setIf(unchanged(oConfig.Prefix, current.Prefix),
                          [&] { return SetPrefix(oConfig.Prefix); });
         }},
        {"SetPostfix",
         [&] {
             return setIf(unchanged(oConfig.Postfix, current.Postfix),
                          [&] { return SetPostfix(oConfig.Postfix); });
         }},
        {"SetOnRemove",
         [&] {
             return setIf(unchanged(oConfig.OnRemove, current.OnRemove),
                          [&] { return SetOnRemove(oConfig.OnRemove); });
         }},
        {"SetBaudrate",
         [&] {
             return setIf(unchanged(oConfig.BaudRate, current.BaudRate),
                          [&] { return SetBaudrate(oConfig.BaudRate); });
         }},
        {"SetLanguage",
         [&] {
             return setIf(unchanged(oConfig.Language, current.Language),
                          [&] { return SetLanguage(oConfig.Language); });
         }},
        {"SetDelimiter",
         [&] {
             return setIf(unchanged(oConfig.Delimiter, current.Delimiter),
                          [&] { return SetDelimiter(oConfig.Delimiter); });
         }},
        {"SetDisplayCardType",
         [&] {
             return setIf(unchanged(oConfig.DisplayCardType, current.DisplayCardType),
                          [&] { return SetDisplayCardType(oConfig.DisplayCardType); });
         }},
        {"SetCardConvert",
         [&] {
             return setIf(unchanged(oConfig.CardSNConvert, current.CardSNConvert),
                          [&] { return SetCardConvert(oConfig.CardSNConvert); });
         }},
        {"SetUseRightKeypad",
         [&] {
             return setIf(unchanged(oConfig.UseRightKeypad, current.UseRightKeypad),
                          [&] { return SetUseRightKeypad(oConfig.UseRightKeypad); });
         }},
        {"SetCardNumericSys",
         [&] {
             return setIf(unchanged(oConfig.CardIDNumericSystem, current.CardIDNumericSystem),
                          [&] { return SetCardNumericSys(oConfig.CardIDNumericSystem); });
         }},
        {"SetCardNumericSeq",
         [&] {
             return setIf(unchanged(oConfig.CardIDNumericSequence, current.CardIDNumericSequence),
                          [&] { return SetCardNumericSeq(oConfig.CardIDNumericSequence); });
         }},
        {"SetEMCardNumericSeq",
         [&] {
             return setIf(
                 unchanged(oConfig.EMCardIDNumericSequence, current.EMCardIDNumericSequence),
                 [&] { return SetEMCardNumericSeq(oConfig.EMCardIDNumericSequence); });
         }},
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
        s += 0.5;
        ShowStep(s, QByteArray(step.name) + (ok ? " OK" : " NG"));
        s += 0.5;
        if (!ok)
            return false;
    }
    return true;
}
