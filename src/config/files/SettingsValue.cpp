#include "config/files/SettingsValue.h"

#include "base/NumberText.h"
#include "config/model/Blanks.h"

#include <cmath>
#include <limits>

namespace SettingsValue {

std::optional<qint32> ReadLong(const QByteArray& text) {
    const NumberText::Scan s = NumberText::ScanNumber(text);
    if (!s.found)
        return std::nullopt;
    const double value = NumberText::RoundHalfEven(s.value);
    if (!std::isfinite(value) || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

qint32 Number(const QByteArray& text) {
    return ReadLong(text).value_or(0);
}

namespace {

// Only a text that is a number as a whole counts; "1abc" is no number.
bool wholeNumber(const QByteArray& text, const NumberText::Scan& s) {
    if (!s.found)
        return false;
    for (qsizetype i = s.end; i < text.size(); ++i) {
        if (text.at(i) != ' ' && text.at(i) != '\t')
            return false;
    }
    return true;
}

std::optional<bool> truthWord(const QByteArray& text) {
    const QByteArray word = Blanks::Trim(text).toUpper();
    if (word == "TRUE")
        return true;
    if (word == "FALSE")
        return false;
    return std::nullopt;
}

} // namespace

bool Truth(const QByteArray& text) {
    if (const std::optional<bool> word = truthWord(text))
        return *word;
    const NumberText::Scan s = NumberText::ScanNumber(text);
    if (!wholeNumber(text, s))
        return false;
    // A number too large for a double is still not zero.
    return s.value != 0.0 || s.tooLarge;
}

QString NumberProblem(const QByteArray& text) {
    const NumberText::Scan s = NumberText::ScanNumber(text);
    if (!wholeNumber(text, s))
        return QStringLiteral("is not a number");
    if (s.tooLarge || !ReadLong(text))
        return QStringLiteral("is out of range (-2147483648 to 2147483647)");
    return {};
}

QString TruthProblem(const QByteArray& text) {
    if (truthWord(text) || wholeNumber(text, NumberText::ScanNumber(text)))
        return {};
    return QStringLiteral("is not True, False or a number");
}

} // namespace SettingsValue
