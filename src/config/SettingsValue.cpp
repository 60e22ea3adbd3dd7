#include "SettingsValue.h"

#include "Blanks.h"

#include <cmath>
#include <limits>
#include <string>

namespace SettingsValue {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Scan {
    std::string number; // the characters that make up the number, blanks dropped
    bool digits = false;
    qsizetype end = 0; // index of the first character not read
};

Scan ScanNumber(const QByteArray& text) {
    Scan s;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text.at(i))) {
            ++i;
        }
    };
    auto takeDigits = [&] {
        bool any = false;
        for (skipBlanks(); i < n && IsDigit(text.at(i)); skipBlanks()) {
            s.number.push_back(text.at(i++));
            any = true;
        }
        return any;
    };

    skipBlanks();
    if (i < n && (text.at(i) == '+' || text.at(i) == '-')) {
        s.number.push_back(text.at(i++));
    }
    s.digits = takeDigits();
    if (i < n && text.at(i) == '.') {
        s.number.push_back(text.at(i++));
        s.digits = takeDigits() || s.digits;
    }
    s.end = i;
    if (!s.digits) {
        return s;
    }
    // An exponent counts only with digits; "1e" reads as 1 and stops before the "e".
    if (i < n && (text.at(i) == 'e' || text.at(i) == 'E')) {
        std::string exponent = "e";
        ++i;
        skipBlanks();
        if (i < n && (text.at(i) == '+' || text.at(i) == '-')) {
            exponent.push_back(text.at(i++));
        }
        bool any = false;
        for (skipBlanks(); i < n && IsDigit(text.at(i)); skipBlanks()) {
            exponent.push_back(text.at(i++));
            any = true;
        }
        if (any) {
            s.number += exponent;
            s.end = i;
        }
    }
    return s;
}

// Locale-independent, so a decimal comma in the user's locale changes nothing.
double ToDouble(const std::string& number) {
    return QByteArray::fromStdString(number).toDouble();
}

// Halves go to the even neighbour whatever the floating-point rounding mode is.
double RoundHalfEven(double x) {
    const double low = std::floor(x);
    const double diff = x - low;
    if (diff > 0.5) {
        return low + 1.0;
    }
    if (diff < 0.5) {
        return low;
    }
    return std::fmod(low, 2.0) == 0.0 ? low : low + 1.0;
}

} // namespace

std::optional<qint32> ReadLong(const QByteArray& text) {
    const Scan s = ScanNumber(text);
    if (!s.digits) {
        return std::nullopt;
    }
    const double value = RoundHalfEven(ToDouble(s.number));
    if (!std::isfinite(value) || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

qint32 Number(const QByteArray& text) {
    return ReadLong(text).value_or(0);
}

bool Truth(const QByteArray& text) {
    const QByteArray word = Blanks::Trim(text).toUpper();
    if (word == "TRUE") {
        return true;
    }
    if (word == "FALSE") {
        return false;
    }
    const Scan s = ScanNumber(text);
    if (!s.digits) {
        return false;
    }
    // Only a text that is a number as a whole counts; "1abc" is no number.
    for (qsizetype i = s.end; i < text.size(); ++i) {
        if (!IsBlank(text.at(i))) {
            return false;
        }
    }
    return ToDouble(s.number) != 0.0;
}

} // namespace SettingsValue
