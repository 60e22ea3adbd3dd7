#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <ostream>

// Records the settings-file tests start from.
namespace ConfigFixtures {

// Longest ID of each filter's card type and number system.
inline constexpr std::array<qint32, ReaderConfig::kFilterCount> kFilterMax = {8,  8,  14, 14, 10,
                                                                              10, 10, 18, 18, 14};

// What a reader with an erased EEPROM holds.
inline ReaderConfig FactoryConfig() {
    ReaderConfig cfg;
    cfg.BaudRate = 19200;
    cfg.Language = 255;
    cfg.Delimiter = 255;
    cfg.CardIDNumericSystem = 255;
    cfg.CardIDNumericSequence = 255;
    cfg.EMCardIDNumericSequence = 255;
    for (std::size_t i = 0; i < cfg.Filter.size(); ++i) {
        cfg.Filter[i] = {1, kFilterMax[i]};
    }
    cfg.Convert.fill({255, {}, {}});
    return cfg;
}

// 9600 bit/s, output by string table with an enabled Mifare 1K entry and a disabled EM entry,
// a postfix of one carriage return.
inline ReaderConfig WorkedExampleConfig() {
    ReaderConfig cfg = FactoryConfig();
    cfg.BaudRate = 9600;
    cfg.Postfix = "\r";
    cfg.CardSNConvert = true;
    cfg.Convert[0] = {1, "1A2B3C4D", "Door 1"};
    cfg.Convert[1] = {245, "0011223344", "Guest"};
    return cfg;
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace ConfigFixtures

// Readable failure output: the fields that differ are easy to spot line by line.
inline void PrintTo(const CardConvert& e, std::ostream* os) {
    *os << "{" << e.Type << ", \"" << e.CardSN.toStdString() << "\", \"" << e.Output.toStdString()
        << "\"}";
}

inline void PrintTo(const ReaderConfig& c, std::ostream* os) {
    *os << "\n  BaudRate " << c.BaudRate << " Language " << c.Language << " Delimiter "
        << c.Delimiter << " NumSys " << c.CardIDNumericSystem << " Seq " << c.CardIDNumericSequence
        << " EMSeq " << c.EMCardIDNumericSequence << "\n  Bools " << c.DisplayCardType
        << c.CardSNConvert << c.UseRightKeypad << c.IDWithoutLeadingZeros << " Valid " << c.Valid
        << "\n  Prefix " << c.Prefix.toHex(' ').toStdString() << " Postfix "
        << c.Postfix.toHex(' ').toStdString() << " OnRemove " << c.OnRemove.toHex(' ').toStdString()
        << "\n  Filter";
    for (const CardFilter& f : c.Filter) {
        *os << " " << f.Start << "/" << f.Length;
    }
    for (std::size_t n = 0; n < c.Convert.size(); ++n) {
        *os << "\n  Convert " << n << " ";
        PrintTo(c.Convert[n], os);
    }
}
