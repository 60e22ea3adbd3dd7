#include "NumberText.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace NumberText {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

Scan ScanNumber(const QByteArray& text) {
    Scan s;
    std::string number; // the characters that make up the number, blanks dropped
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };
    auto takeDigits = [&](std::string& out) {
        bool any = false;
        for (skipBlanks(); i < n && isDigit(text.at(i)); skipBlanks()) {
            out.push_back(text.at(i++));
            any = true;
        }
        return any;
    };

    skipBlanks();
    if (i < n && (text.at(i) == '+' || text.at(i) == '-'))
        number.push_back(text.at(i++));
    s.found = takeDigits(number);
    if (i < n && text.at(i) == '.') {
        number.push_back(text.at(i++));
        s.found = takeDigits(number) || s.found;
    }
    s.end = i;
    if (!s.found)
        return s;
    // An exponent counts only with digits; "1e" reads as 1 and stops before the "e".
    if (i < n && (text.at(i) == 'e' || text.at(i) == 'E')) {
        std::string exponent = "e";
        ++i;
        skipBlanks();
        if (i < n && (text.at(i) == '+' || text.at(i) == '-'))
            exponent.push_back(text.at(i++));
        if (takeDigits(exponent)) {
            number += exponent;
            s.end = i;
        }
    }
    // Locale-independent, so a decimal comma in the user's locale changes nothing.
    s.value = QByteArray::fromStdString(number).toDouble();
    return s;
}

double Val(const QByteArray& text) {
    return ScanNumber(text).value;
}

double RoundHalfEven(double value) {
    const double low = std::floor(value);
    const double diff = value - low;
    if (diff > 0.5)
        return low + 1.0;
    if (diff < 0.5)
        return low;
    // An exact half: 2.5 has low 2 and stays 2, 3.5 has low 3 and gives 4, -2.5 has low -3 and
    // gives -2.
    return std::fmod(low, 2.0) == 0.0 ? low : low + 1.0;
}

qint32 RoundToLong(double value) {
    // NaN fails both range checks below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double r = RoundHalfEven(value);
    if (r >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (r <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(r);
}

quint32 HexVal(const QByteArray& text) {
    quint32 value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            break;
        const int d = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        // Beyond eight digits the unsigned value wraps, which leaves the last eight digits read.
        value = value * 16 + static_cast<quint32>(d);
    }
    return value;
}

} // namespace NumberText
