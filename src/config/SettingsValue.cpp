#include "SettingsValue.h"

#include "Blanks.h"
#include "NumberText.h"

#include <cmath>
#include <limits>

namespace SettingsValue {

std::optional<qint32> ReadLong(const QByteArray& text) {
    // Text after the number is not looked at: the reader passes the "3)" left over from
    // "Filter_Start(3)" and needs 3 back.
    const NumberText::Scan s = NumberText::ScanNumber(text);
    if (!s.found)
        return std::nullopt;
    const double value = NumberText::RoundHalfEven(s.value);
    // Tested before the cast, because converting a double outside the target's range is undefined
    // in C++. NaN would pass both comparisons, hence isfinite.
    if (!std::isfinite(value) || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

qint32 Number(const QByteArray& text) {
    return ReadLong(text).value_or(0);
}

bool Truth(const QByteArray& text) {
    const QByteArray word = Blanks::Trim(text).toUpper();
    if (word == "TRUE")
        return true;
    if (word == "FALSE")
        return false;
    const NumberText::Scan s = NumberText::ScanNumber(text);
    if (!s.found)
        return false;
    // Only a text that is a number as a whole counts; "1abc" is no number.
    for (qsizetype i = s.end; i < text.size(); ++i) {
        if (text.at(i) != ' ' && text.at(i) != '\t')
            return false;
    }
    // A number too large for a double is still not zero.
    return s.value != 0.0 || s.tooLarge;
}

} // namespace SettingsValue
