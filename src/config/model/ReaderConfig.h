#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>

// One complete set of reader settings. Texts are byte strings in the reader's single-byte
// code page (key sequences in their stored form: Enter is the byte 13).
struct CardFilter {
    qint32 Start = 0;  // first digit typed, counted from 1
    qint32 Length = 0; // number of digits typed
    bool operator==(const CardFilter&) const = default;
};

struct CardConvert {
    qint32 Type = 0;   // 1..5 card type, 255 empty, 240..254 disabled or unknown
    QByteArray CardSN; // upper-case hex, most significant byte first
    QByteArray Output; // what the reader types instead of the card ID
    bool operator==(const CardConvert&) const = default;
};

struct ReaderConfig {
    static constexpr int kFilterCount = 10;
    static constexpr int kConvertCount = 16;

    bool Valid = false;
    QByteArray ProductName;
    QByteArray ROMSN;
    QByteArray ROMVersion;
    QByteArray Prefix;
    QByteArray Postfix;
    QByteArray OnRemove;
    qint32 BaudRate = 0; // bit/s
    qint32 Language = 0;
    qint32 Delimiter = 0;
    bool DisplayCardType = false;
    bool CardSNConvert = false;
    bool UseRightKeypad = false;
    qint32 CardIDNumericSystem = 0;     // 255 hexadecimal, 0 decimal
    qint32 CardIDNumericSequence = 0;   // 255 most significant byte first, 0 least
    qint32 EMCardIDNumericSequence = 0; // the same for 125 kHz EM cards
    std::array<CardFilter, kFilterCount> Filter{};
    std::array<CardConvert, kConvertCount> Convert{};
    bool IDWithoutLeadingZeros = false;

    bool operator==(const ReaderConfig&) const = default;
};
