// modTKL482: register reads and writes, and one getter and setter per setting.
#include "config/model/CardTypes.h"
#include "config/model/SettingsFileKeys.h"
#include "config/model/ValueLimits.h"
#include "config/reader/modTKL482.h"
#include "keyboard/modByte.h"
#include "link/ucCOMM.h"

using namespace RegisterMap;

namespace {
bool isTerminator(quint8 b) {
    return b == 0x00 || b == 0xFF;
}

void clampFilter(CardFilter& f, qint32 max) {
    clampFilterRange(f.Start, f.Length, max);
}

bool validIndex(int i, int count) {
    return i >= 0 && i < count;
}

// A register read carries no address in its answer: one flipped bit in the command's address
// makes the reader answer for another register, with a good checksum. A value counts only when
// two reads in a row agree.
constexpr int kConfirmReads = 4;
} // namespace

void modTKL482::InitTKL482(MessageSink* window, ucCOMM* comm) {
    m_window = window;
    m_comm = comm;
}

void modTKL482::refuse(const QByteArray& szSetting, const QByteArray& szValue,
                       const QByteArray& szWhy) {
    // A value that does not fit its register is refused whole rather than cut.
    if (m_window)
        m_window->ShowMsg(szSetting + " - " + szValue + " refused: " + szWhy);
}

bool modTKL482::ReadByte(qint32 lAddr, quint8& bValue) {
    if (fromImage()) {
        if (lAddr < 0 || lAddr >= kEepromSize)
            return false;
        bValue = static_cast<quint8>(EEPROMImage[lAddr]);
        return true;
    }
    return confirmedRead(lAddr, bValue);
}

bool modTKL482::confirmedRead(qint32 lAddr, quint8& bValue) {
    const QPointer<ucCOMM> link = m_comm;
    quint8 previous = 0;
    for (int i = 0; i < kConfirmReads; ++i) {
        quint8 value = 0;
        if (!link || !link->GetRegister(lAddr, value))
            return false;
        if (i > 0 && value == previous) {
            bValue = value;
            return true;
        }
        previous = value;
    }
    if (link)
        emit link->OnError("GetRegister - Reg=" + QByteArray::number(lAddr) +
                           ", Err=the reads do not agree");
    return false;
}

bool modTKL482::writeRegister(qint32 lAddr, quint8 bValue) {
    m_written[lAddr] = bValue;
    return m_comm && m_comm->SetRegister(lAddr, bValue);
}

bool modTKL482::writeRegisters(qint32 lAddr, const QByteArray& bValue, bool bTerminalChar) {
    for (qsizetype i = 0; i < bValue.size(); ++i) {
        const auto value = static_cast<quint8>(bValue[i]);
        if (!writeRegister(lAddr + static_cast<qint32>(i), value))
            return false;
        if (bTerminalChar && isTerminator(value))
            return true;
    }
    return true;
}

bool modTKL482::ReadBlock(qint32 lAddr, QByteArray& bBuffer, qint32 lCount, qint32 lStart,
                          bool bTerminalChar) {
    if (fromImage()) {
        const qint32 count = lCount == -1 ? static_cast<qint32>(bBuffer.size()) : lCount;
        if (count <= 0 || lAddr < 0 || lAddr + count - 1 >= kEepromSize || lStart < 0 ||
            lStart + count - 1 >= bBuffer.size())
            return false;
        for (qint32 i = 0; i < count; ++i)
            bBuffer[lStart + i] = EEPROMImage[lAddr + i];
        return true;
    }
    const qint32 count = lCount == -1 ? static_cast<qint32>(bBuffer.size()) : lCount;
    if (count <= 0)
        return false;
    bool terminated = false;
    for (qint32 i = 0; i < count; ++i) {
        const qint32 index = lStart + i;
        if (index < 0 || index >= bBuffer.size())
            return false;
        quint8 value = 0;
        if (!terminated && !confirmedRead(lAddr + i, value))
            return false;
        bBuffer[index] = static_cast<char>(value); // 0 after the terminator
        if (bTerminalChar && isTerminator(value))
            terminated = true;
    }
    return true;
}

bool modTKL482::ReadString(qint32 lAddr, qint32 lCount, QByteArray& szText) {
    if (lCount <= 0)
        return false;
    QByteArray buffer(lCount, '\0');
    if (!ReadBlock(lAddr, buffer, lCount, 0, true))
        return false;
    qint32 n = 0;
    while (n < lCount && !isTerminator(static_cast<quint8>(buffer[n])))
        ++n;
    szText = buffer.left(n);
    return true;
}

bool modTKL482::WriteString(qint32 lAddr, qint32 lCount, const QByteArray& szText) {
    if (lCount <= 0 || !m_comm)
        return false;
    const qint32 n = qMin(static_cast<qint32>(szText.size()), lCount);
    QByteArray buffer(lCount, '\0');
    for (qint32 i = 0; i < n; ++i)
        buffer[i] = szText[i];
    if (n < lCount)
        buffer[n] = static_cast<char>(0xFF);
    return writeRegisters(lAddr, buffer, true);
}

bool modTKL482::readCode(qint32 lAddr, qint32& lValue) {
    quint8 b = 0;
    if (!ReadByte(lAddr, b))
        return false;
    lValue = b;
    return true;
}

bool modTKL482::writeCode(qint32 lAddr, qint32 lValue, const char* szSetting) {
    if (!ValueLimits::FitsByte(lValue)) {
        refuse(szSetting, QByteArray::number(lValue), QByteArray("it ") + ValueLimits::kByteRange);
        return false;
    }
    return writeRegister(lAddr, static_cast<quint8>(lValue));
}

bool modTKL482::readTruthA(qint32 lAddr, bool& bValue) {
    quint8 b = 0;
    if (!ReadByte(lAddr, b))
        return false;
    bValue = b != kErased;
    return true;
}

bool modTKL482::readTruthB(qint32 lAddr, bool& bValue) {
    quint8 b = 0;
    if (!ReadByte(lAddr, b))
        return false;
    bValue = b == kTrue;
    return true;
}

bool modTKL482::writeTruth(qint32 lAddr, bool bValue) {
    return writeRegister(lAddr, bValue ? kTrue : kFalse);
}

bool modTKL482::GetPrefix(QByteArray& szText) {
    return ReadString(kPrefix, kTextRun, szText);
}
bool modTKL482::SetPrefix(const QByteArray& szText) {
    return WriteString(kPrefix, kTextRun, szText);
}
bool modTKL482::GetPostfix(QByteArray& szText) {
    return ReadString(kPostfix, kTextRun, szText);
}
bool modTKL482::SetPostfix(const QByteArray& szText) {
    return WriteString(kPostfix, kTextRun, szText);
}
bool modTKL482::GetOnRemove(QByteArray& szText) {
    return ReadString(kOnRemove, kTextRun, szText);
}
bool modTKL482::SetOnRemove(const QByteArray& szText) {
    return WriteString(kOnRemove, kTextRun, szText);
}

bool modTKL482::GetBaudrate(qint32& lBaud) {
    quint8 b = 0;
    if (!ReadByte(kBaudRate, b))
        return false;
    lBaud = baudFromCode(b);
    return true;
}
bool modTKL482::SetBaudrate(qint32 lBaud) {
    return writeRegister(kBaudRate, codeFromBaud(lBaud));
}

bool modTKL482::GetLanguage(qint32& lValue) {
    return readCode(kLanguage, lValue);
}
bool modTKL482::SetLanguage(qint32 lValue) {
    return writeCode(kLanguage, lValue, "Language");
}
bool modTKL482::GetDelimiter(qint32& lValue) {
    return readCode(kDelimiter, lValue);
}
bool modTKL482::SetDelimiter(qint32 lValue) {
    return writeCode(kDelimiter, lValue, "Delimiter");
}
bool modTKL482::GetDisplayCardType(bool& bValue) {
    return readTruthA(kDisplayCardType, bValue);
}
bool modTKL482::SetDisplayCardType(bool bValue) {
    return writeTruth(kDisplayCardType, bValue);
}
bool modTKL482::GetCardConvert(bool& bValue) {
    return readTruthA(kCardConvert, bValue);
}
bool modTKL482::SetCardConvert(bool bValue) {
    return writeTruth(kCardConvert, bValue);
}
bool modTKL482::GetUseRightKeypad(bool& bValue) {
    return readTruthB(kUseRightKeypad, bValue);
}
bool modTKL482::SetUseRightKeypad(bool bValue) {
    return writeTruth(kUseRightKeypad, bValue);
}
bool modTKL482::GetCardNumericSys(qint32& lValue) {
    return readCode(kCardNumericSys, lValue);
}
bool modTKL482::SetCardNumericSys(qint32 lValue) {
    return writeCode(kCardNumericSys, lValue, "CardIDNumericSystem");
}
bool modTKL482::GetCardNumericSeq(qint32& lValue) {
    return readCode(kCardNumericSeq, lValue);
}
bool modTKL482::SetCardNumericSeq(qint32 lValue) {
    return writeCode(kCardNumericSeq, lValue, "CardIDNumericSequence");
}
bool modTKL482::GetEMCardNumericSeq(qint32& lValue) {
    return readCode(kEMCardNumericSeq, lValue);
}
bool modTKL482::SetEMCardNumericSeq(qint32 lValue) {
    return writeCode(kEMCardNumericSeq, lValue, "EMCardIDNumericSequence");
}
bool modTKL482::GetIDWithoutLeadingZeros(bool& bValue) {
    return readTruthB(kIDWithoutLeadingZeros, bValue);
}
bool modTKL482::SetIDWithoutLeadingZeros(bool bValue) {
    return writeTruth(kIDWithoutLeadingZeros, bValue);
}

bool modTKL482::GetCardFilter(int iIndex, CardFilter& oFilter) {
    if (!validIndex(iIndex, ReaderConfig::kFilterCount))
        return false;
    const qint32 addr = filterAddress(iIndex);
    quint8 start = 0;
    quint8 length = 0;
    if (!ReadByte(addr, start))
        return false;
    oFilter.Start = start;
    if (!ReadByte(addr + 1, length))
        return false;
    oFilter.Length = length;
    clampFilter(oFilter, kFilterMax[iIndex]);
    return true;
}

bool modTKL482::SetCardFilter(int iIndex, CardFilter& oFilter) {
    if (!validIndex(iIndex, ReaderConfig::kFilterCount) || !m_comm)
        return false;
    CardFilter clamped = oFilter;
    clampFilter(clamped, kFilterMax[iIndex]);
    // The clamp lets a negative length through when the range still ends at or after digit 0
    // (start 3, length -2); it must not reach the register as a cut byte.
    if (clamped.Length < 0) {
        refuse(SettingsFileKeys::Indexed(SettingsFileKeys::kFilterLength, iIndex + 1),
               QByteArray::number(clamped.Length), "a length cannot be negative");
        return false;
    }
    oFilter = clamped;
    const qint32 addr = filterAddress(iIndex);
    return writeRegister(addr, static_cast<quint8>(oFilter.Start)) &&
           writeRegister(addr + 1, static_cast<quint8>(oFilter.Length));
}

bool modTKL482::GetCardInfo(int iIndex, CardConvert& oEntry) {
    if (!validIndex(iIndex, ReaderConfig::kConvertCount))
        return false;
    QByteArray record(kCardRecordSize, '\0');
    QByteArray output;
    if (!ReadBlock(kCardRecords + kCardRecordSize * iIndex, record, kCardRecordSize, 0, false) ||
        !ReadString(kOutputTexts + kTextRun * iIndex, kTextRun, output))
        return false;
    const auto type = static_cast<quint8>(record[0]);
    // A disabled entry is its card type with all four high bits set; it keeps its card so that
    // reading and writing it back changes nothing.
    const int card = CardTypes::CardOf(type);
    oEntry.CardSN.clear();
    oEntry.Output = output;
    if (type == 0xFF) {
        oEntry.Type = 255;
        oEntry.Output.clear();
    } else if (card == 0) {
        oEntry.Type = 240;
    } else {
        oEntry.Type = type;
        oEntry.CardSN = modByte::BytesToHex(record.mid(1, CardTypes::SerialBytes(card)));
    }
    return true;
}

bool modTKL482::SetCardInfo(int iIndex, const CardConvert& oEntry) {
    if (!validIndex(iIndex, ReaderConfig::kConvertCount) || !m_comm)
        return false;
    const QByteArray name = "CardInfo " + QByteArray::number(iIndex);
    if (!ValueLimits::FitsByte(oEntry.Type)) {
        refuse(name, "Type=" + QByteArray::number(oEntry.Type),
               QByteArray("it ") + ValueLimits::kByteRange);
        return false;
    }
    if (!ValueLimits::CardSNFits(oEntry.CardSN)) {
        refuse(name, "CardSN=" + oEntry.CardSN, ValueLimits::CardSNTooLong());
        return false;
    }
    const QByteArray record = static_cast<char>(oEntry.Type) +
                              CardTypes::SerialToBytes(oEntry.CardSN, kCardRecordSize - 1);
    return writeRegisters(kCardRecords + kCardRecordSize * iIndex, record, false) &&
           WriteString(kOutputTexts + kTextRun * iIndex, kTextRun, oEntry.Output);
}
