#pragma once

#include <cstdio>
#include <string>

// A value as the probe prints it: printable ASCII stays as it is; everything else (and the
// backslash) is escaped, so blanks, carriage returns and high bytes show up the same on both
// systems.
inline std::string EscapedValue(const std::string& szValue) {
    std::string szOut;
    for (const unsigned char c : szValue) {
        if (c == '\\') {
            szOut += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            szOut += static_cast<char>(c);
        } else {
            char szHex[5];
            std::snprintf(szHex, sizeof(szHex), "\\x%02X", c);
            szOut += szHex;
        }
    }
    return szOut;
}
