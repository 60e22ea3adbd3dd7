#pragma once

#include "MSComm.h"

#include <QByteArray>

// Settings strings of the serial control: "speed,parity,data bits,stop bits" with a
// parity letter n, o, e, m or s and stop bits 1, 1.5 or 2.
namespace LineFormat {
bool parseControlSettings(const QByteArray& text, CommState& state);
QByteArray controlSettingsText(const CommState& state);
} // namespace LineFormat
