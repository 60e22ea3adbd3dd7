#include "config/model/ReaderConfigDiff.h"

#include "config/model/Blanks.h"
#include "config/model/CardTypes.h"
#include "config/model/RegisterMap.h"
#include "config/model/SettingsFileKeys.h"
#include "config/model/StringTableLine.h"
#include "keyboard/modByte.h"

namespace {

using namespace SettingsFileKeys;

QByteArray truth(bool b) {
    return b ? kTrue : kFalse;
}

// The entry as the reader gives it back once written.
CardConvert asStored(const CardConvert& entry) {
    if (entry.Type == StringTable::kTypeEmpty)
        return {StringTable::kTypeEmpty, {}, {}};
    const int card = CardTypes::CardOf(entry.Type);
    if (card == 0)
        return {StringTable::kTypeUnknown, {}, entry.Output};
    const QByteArray bytes =
        CardTypes::SerialToBytes(Blanks::Trim(entry.CardSN), RegisterMap::kCardRecordSize - 1);
    return {entry.Type, modByte::BytesToHex(bytes.left(CardTypes::SerialBytes(card))),
            entry.Output};
}

QByteArray entryText(const CardConvert& entry) {
    if (entry.Type == StringTable::kTypeEmpty)
        return "(empty)";
    const char mark = StringTable::IsEnabledType(entry.Type) ? kEnabledMark : kDisabledMark;
    return mark + StringTable::TagOfType(entry.Type) + kConvertSeparator + entry.CardSN +
           kConvertSeparator + entry.Output;
}

} // namespace

QList<SettingDifference> DiffReaderConfigs(const ReaderConfig& reader, const ReaderConfig& file) {
    QList<SettingDifference> out;
    auto compare = [&](const QByteArray& name, const QByteArray& r, const QByteArray& f) {
        if (r != f)
            out.append({name, r, f});
    };
    auto number = [&](const char* key, qint32 r, qint32 f) {
        compare(key, QByteArray::number(r), QByteArray::number(f));
    };
    number(kBaudrate, reader.BaudRate,
           RegisterMap::baudFromCode(RegisterMap::codeFromBaud(file.BaudRate)));
    number(kLanguage, reader.Language, file.Language);
    number(kCardIDNumericSystem, reader.CardIDNumericSystem, file.CardIDNumericSystem);
    number(kCardIDNumericSequence, reader.CardIDNumericSequence, file.CardIDNumericSequence);
    number(kEMCardIDNumericSequence, reader.EMCardIDNumericSequence, file.EMCardIDNumericSequence);
    for (int i = 0; i < ReaderConfig::kFilterCount; ++i) {
        CardFilter f = file.Filter[i];
        RegisterMap::clampFilterRange(f.Start, f.Length, RegisterMap::kFilterMax[i]);
        compare(Indexed(kFilterStart, i + 1), QByteArray::number(reader.Filter[i].Start),
                QByteArray::number(f.Start));
        compare(Indexed(kFilterLength, i + 1), QByteArray::number(reader.Filter[i].Length),
                QByteArray::number(f.Length));
    }
    compare(kPrefix, reader.Prefix, file.Prefix);
    compare(kPostfix, reader.Postfix, file.Postfix);
    compare(kOnRemove, reader.OnRemove, file.OnRemove);
    number(kDelimiter, reader.Delimiter, file.Delimiter);
    compare(kDisplayCardType, truth(reader.DisplayCardType), truth(file.DisplayCardType));
    compare(kCardSNConvert, truth(reader.CardSNConvert), truth(file.CardSNConvert));
    compare(kUseRightKeypad, truth(reader.UseRightKeypad), truth(file.UseRightKeypad));
    for (int n = 0; n < ReaderConfig::kConvertCount; ++n) {
        const CardConvert r = asStored(reader.Convert[n]);
        const CardConvert f = asStored(file.Convert[n]);
        if (r != f)
            out.append({Indexed(kConvert, n + 1), entryText(r), entryText(f)});
    }
    compare(kIDWithoutLeadingZeros, truth(reader.IDWithoutLeadingZeros),
            truth(file.IDWithoutLeadingZeros));
    return out;
}
