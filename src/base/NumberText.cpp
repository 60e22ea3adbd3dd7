/*
 * Turns the start of a text into a number and rounds doubles to whole numbers. ScanNumber copies
 * the sign, digits, point and exponent into a buffer without blanks, lets Qt convert it and
 * reports where reading stopped; Val keeps just the value. When the conversion fails, beyondRange
 * looks at the same buffer to tell too large from too small. RoundToLong adds the 32-bit limits to
 * RoundHalfEven, while HexVal works on its own. Nothing is kept between calls.
 */
#include "base/NumberText.h"

#include <algorithm>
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

// Whether a well-formed number text that does not fit a double is too large rather than too
// small: the power of ten of its first non-zero digit, with the exponent applied, is positive.
bool beyondRange(const std::string& number) {
    const std::size_t e = number.find('e');
    long long exponent = 0;
    if (e != std::string::npos) {
        for (std::size_t i = e + 1; i < number.size(); ++i) {
            // The cap keeps a very long exponent from overflowing; its sign is applied afterwards.
            if (isDigit(number[i]))
                exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        }
        if (number.size() > e + 1 && number[e + 1] == '-')
            exponent = -exponent;
    }
    std::string digits;
    long long integerDigits = -1;
    for (const char c : number.substr(0, e)) {
        if (c == '.')
            integerDigits = static_cast<long long>(digits.size());
        else if (isDigit(c))
            digits.push_back(c);
    }
    if (integerDigits < 0)
        integerDigits = static_cast<long long>(digits.size());
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return false;
    // "1e400" gives 1 - 1 - 0 = 0, plus 400: too large. "0.001e-400" gives 1 - 1 - 3 = -3, minus
    // 400: too small.
    const long long power = integerDigits - 1 - static_cast<long long>(first);
    return power + exponent > 0;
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
        // Blanks are skipped before and after every digit, so "1 2" reads as 12 and the end lies
        // past trailing blanks.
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
        // takeDigits stands first so that it runs even when digits were already found; ".5" and
        // "5." both count.
        s.found = takeDigits(number) || s.found;
    }
    s.end = i;
    if (!s.found)
        return s;
    // An exponent counts only with digits; "1e" reads as 1 and stops before the "e".
    if (i < n && (text.at(i) == 'e' || text.at(i) == 'E')) {
        // Collected apart, so that an exponent without digits leaves number and s.end untouched.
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
    bool ok = false;
    s.value = QByteArray::fromStdString(number).toDouble(&ok);
    if (!ok) {
        s.value = 0.0;
        s.tooLarge = beyondRange(number);
    }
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
    // An exact half: 2.5 has low 2, even, and gives 2; -2.5 has low -3, odd, and gives -2.
    return std::fmod(low, 2.0) == 0.0 ? low : low + 1.0;
}

qint32 RoundToLong(double value) {
    if (std::isnan(value))
        return 0;
    const double r = RoundHalfEven(value);
    // Checked before the cast, which is undefined for a double outside the range.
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
        // Past eight significant digits the top ones drop out: "123456789" gives 0x23456789.
        value = value * 16 + static_cast<quint32>(d);
    }
    return value;
}

} // namespace NumberText
