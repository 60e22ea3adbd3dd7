#include "config/model/ReaderConfigCheck.h"

#include "config/model/Blanks.h"
#include "config/model/CardTypes.h"
#include "config/model/ReaderSpeeds.h"
#include "config/model/RegisterMap.h"
#include "config/model/SettingsFileKeys.h"
#include "config/model/StringTableLine.h"
#include "config/model/ValueLimits.h"

#include <algorithm>

namespace {

using namespace SettingsFileKeys;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Hex digits of a known card type's serial number (a disabled entry's type lies above
// kDisabledOffset); 0 for an unknown type, whose S/N only has the record's room.
int typeSNDigits(qint32 type) {
    return CardTypes::SerialDigits(
        type >= StringTable::kDisabledOffset ? type - StringTable::kDisabledOffset : type);
}

void checkCode(QList<QByteArray>& out, const char* key, qint32 value) {
    if (!ValueLimits::FitsByte(value))
        out.append(key + ('=' + QByteArray::number(value)) + ' ' + ValueLimits::kByteRange);
}

// A text run holds 16 bytes, and 0x00 or 0xFF ends it: either would reach the reader cut.
void checkText(QList<QByteArray>& out, const QByteArray& name, const QByteArray& text) {
    if (text.size() > RegisterMap::kTextRun)
        out.append(name + " is " + QByteArray::number(text.size()) + " bytes long, more than the " +
                   QByteArray::number(RegisterMap::kTextRun) + " the reader holds");
    if (text.contains('\0') || text.contains('\xFF'))
        out.append(name + " holds the byte 00 or FF, which would end it early on the reader");
}

} // namespace

QList<QByteArray> ReaderConfigProblems(const ReaderConfig& cfg) {
    QList<QByteArray> out;
    if (RegisterMap::codeFromBaud(cfg.BaudRate) == RegisterMap::kErased && cfg.BaudRate != 19200)
        out.append(QByteArray(kBaudrate) + '=' + QByteArray::number(cfg.BaudRate) +
                   " is no speed of the reader (" + ReaderSpeeds::Joined(", ") + ")");
    checkCode(out, kLanguage, cfg.Language);
    checkCode(out, kCardIDNumericSystem, cfg.CardIDNumericSystem);
    checkCode(out, kCardIDNumericSequence, cfg.CardIDNumericSequence);
    checkCode(out, kEMCardIDNumericSequence, cfg.EMCardIDNumericSequence);
    checkCode(out, kDelimiter, cfg.Delimiter);
    checkText(out, kPrefix, cfg.Prefix);
    checkText(out, kPostfix, cfg.Postfix);
    checkText(out, kOnRemove, cfg.OnRemove);

    for (int i = 0; i < ReaderConfig::kFilterCount; ++i) {
        qint32 start = cfg.Filter[i].Start;
        qint32 length = cfg.Filter[i].Length;
        RegisterMap::clampFilterRange(start, length, RegisterMap::kFilterMax[i]);
        if (length < 0)
            out.append(Indexed(kFilterStart, i + 1) + '=' +
                       QByteArray::number(cfg.Filter[i].Start) + ", " +
                       Indexed(kFilterLength, i + 1) + '=' +
                       QByteArray::number(cfg.Filter[i].Length) + " leaves a negative length");
    }

    for (int n = 0; n < ReaderConfig::kConvertCount; ++n) {
        const CardConvert& entry = cfg.Convert[n];
        if (entry.Type == StringTable::kTypeEmpty)
            continue;
        const QByteArray name = Indexed(kConvert, n + 1);
        if (!ValueLimits::FitsByte(entry.Type))
            out.append(name + ": card type " + QByteArray::number(entry.Type) + ' ' +
                       ValueLimits::kByteRange);
        // A file's S/N keeps the blanks that fill its column; they are no part of it.
        const QByteArray sn = Blanks::Trim(entry.CardSN);
        if (!std::all_of(sn.begin(), sn.end(), isHexDigit))
            out.append(name + ": card S/N \"" + sn + "\" holds characters other than hex digits");
        if (!ValueLimits::CardSNFits(sn))
            out.append(name + ": card S/N " + sn + " is " + ValueLimits::CardSNTooLong());
        else if (const int digits = typeSNDigits(entry.Type); digits > 0 && sn.size() > digits)
            out.append(name + ": card S/N " + sn + " is longer than the " +
                       QByteArray::number(digits) + " hex digits of its card type");
        checkText(out, name + " output", entry.Output);
    }
    return out;
}
