#include "keyboard/ControlCharNames.h"

#include <array>

namespace ControlCharNames {
namespace {

constexpr std::array<const char*, kCount> kNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

} // namespace

QString name(int code) {
    if (code < 0 || code >= kCount) {
        return {};
    }
    return QString::fromLatin1(kNames[code]);
}

QString tag(int code) {
    if (code < 0 || code >= kCount) {
        return {};
    }
    return QLatin1Char('<') + name(code) + QLatin1Char('>');
}

// Compares against each generated tag as a whole, so the brackets are required: "<cr>" is raised
// to "<CR>" and gives 13, while "CR" gives -1.
int codeOfTag(const QString& text) {
    const QString upper = text.toUpper();
    for (int code = 0; code < kCount; ++code) {
        if (upper == tag(code)) {
            return code;
        }
    }
    return -1;
}

} // namespace ControlCharNames
