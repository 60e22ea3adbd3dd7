#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QList>

// One setting in which a reader and a settings file differ, named by its settings-file key.
// Values are bytes as the record holds them (texts unescaped).
struct SettingDifference {
    QByteArray Name;
    QByteArray Reader;
    QByteArray File;
    bool operator==(const SettingDifference&) const = default;
};

// The settings of a record read from a reader against a record from a settings file, setting
// by setting, in the file's order. The file's values are taken as a write would leave them on
// the reader (speed by its register code, filters clamped, card S/Ns as many bytes as the card
// type has, unknown entries without S/N), so a file written and read back shows no difference.
// Identity fields (product, firmware) are not settings and are not compared.
QList<SettingDifference> DiffReaderConfigs(const ReaderConfig& reader, const ReaderConfig& file);
