/*
 * Decides what the configuration window offers, shows and logs, working on plain values. Firmware
 * text becomes a number that is compared with thresholds to switch features on. Log messages get a
 * colour from the mark in their text, which is then adapted to the background by measured
 * contrast. List lookups return an index or value and leave it to the caller to apply it. The
 * clean-up functions at the end differ: they change the record passed in and return lines telling
 * what was altered.
 */
#include "app/WindowRules.h"

#include "config/files/SettingsFile.h"
#include "config/model/FilterRange.h"
#include "config/model/RegisterMap.h"

#include <algorithm>
#include <cmath>

namespace WindowRules {

namespace {
constexpr double kLeadingZerosFrom = 1.01004;
constexpr double kNoneFromOnT1253 = 1.01005;
constexpr double kNoneFrom = 1.01007;
constexpr char kT1253[] = "ROM-T1253";
// Version numbers are sums of decimals; compare with room for their rounding.
constexpr double kVersionSlack = 1e-9;

// The number at the start of text: optional blanks and sign, digits, one decimal point.
double leadingNumber(const QByteArray& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool point = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++i;
        } else if (c == '.' && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
    }
    // A lone sign or point, or no digits at all, fails the conversion and counts as 0. Reading
    // stops at the first other character, so "19200,N" gives 19200.
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

double numberAfter(const QByteArray& text, char letter) {
    // Only the search uses the upper-case copy, so letter must be passed in upper case. The
    // position fits the original text because the conversion keeps its length.
    const qsizetype at = text.toUpper().indexOf(letter);
    return at < 0 ? 0.0 : leadingNumber(text.mid(at + 1));
}

std::optional<double> numericText(const QString& text) {
    // The whole text must be a number here, unlike in leadingNumber: "12 digits" gives nothing,
    // not 12.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool reaches(double version, double threshold) {
    // One revision step is 0.00001, far larger than the slack, so the slack absorbs rounding
    // without letting the revision before the threshold pass.
    return version + kVersionSlack >= threshold;
}
} // namespace

QString Caption(const QString& designCaption, int major, int minor, int revision) {
    return designCaption + QStringLiteral(" - V") + QString::number(major) + QLatin1Char('.') +
           QString::number(minor) + QLatin1Char('R') + QString::number(revision);
}

bool IsTestMode(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' ')).toUpper().contains(QStringLiteral("DIAGNOSE"));
}

double FirmwareVersionNumber(const QByteArray& szVersion) {
    return numberAfter(szVersion, 'V') + numberAfter(szVersion, 'R') / 100000.0;
}

bool LeadingZerosOffered(double version) {
    return reaches(version, kLeadingZerosFrom);
}

bool NoneDelimiterOffered(const QByteArray& romSN, double version) {
    // The serial number must match exactly, letter case included; otherwise the higher threshold
    // applies.
    return reaches(version, romSN == kT1253 ? kNoneFromOnT1253 : kNoneFrom);
}

LogColour MessageColour(const QByteArray& szMsg) {
    const QByteArray upper = szMsg.toUpper();
    // The OK mark is tested first, so a message holding both marks is blue. The blank is part of
    // the mark: a message that starts with "OK" does not match by that word.
    if (upper.contains(" OK"))
        return LogColour::Blue;
    if (upper.contains(" NG"))
        return LogColour::Red;
    return LogColour::Black;
}

QRgb ColourValue(LogColour colour) {
    switch (colour) {
    case LogColour::Blue:
        return qRgb(0, 0, 255);
    case LogColour::Red:
        return qRgb(255, 0, 0);
    case LogColour::Black:
        break;
    }
    return qRgb(0, 0, 0);
}

double Luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // This is the sRGB transfer curve: channels must be made linear before they are weighted,
        // with a straight piece near black.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
           0.0722 * linear(qBlue(colour));
}

double ContrastRatio(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero; black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb ColourOn(LogColour colour, QRgb text, QRgb base) {
    if (colour == LogColour::Black)
        return text;
    // The classic colour on a light background where it reads (3:1 and more, as on white);
    // else the shade that stands out most, a lighter one on a dark background.
    constexpr double kReadable = 3.0;
    // Black and white contrast equally where (L + 0.05) squared is 1.05 * 0.05, which gives L of
    // about 0.179.
    constexpr double kLightFrom = 0.179; // black stands out better than white from here on
    const QRgb classic = ColourValue(colour);
    // Red on white passes: its luminance is 0.2126, so the ratio is 1.05 / 0.2626, about 4.0. Both
    // conditions must hold, so a dark background always goes on to the shades.
    if (Luminance(base) >= kLightFrom && ContrastRatio(classic, base) >= kReadable)
        return classic;
    const QRgb blues[] = {classic, qRgb(0x80, 0xB0, 0xFF), qRgb(0x00, 0x00, 0xA0)};
    const QRgb reds[] = {classic, qRgb(0xFF, 0x80, 0x80), qRgb(0xB0, 0x00, 0x00)};
    QRgb best = classic;
    // Both arrays must keep the same length, or the conditional no longer yields an array to loop
    // over. The classic colour is the starting best and stays on a tie.
    for (const QRgb shade : colour == LogColour::Blue ? blues : reds) {
        if (ContrastRatio(shade, base) > ContrastRatio(best, base))
            best = shade;
    }
    return best;
}

QString TimeStamp(const QTime& time) {
    return time.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" - ");
}

ComboChoice SelectComboIndex(const QList<ComboEntry>& entries, int currentIndex, qint32 lItemData) {
    if (entries.isEmpty())
        return {currentIndex, false};
    int fallback = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const auto number = numericText(entries[i].text);
        // The first entry matching either way wins: for the value 2, an entry with the text "2"
        // and code 7 beats a later one coded 2. Asking for 255 itself is a normal match and counts
        // as found.
        if (entries[i].itemData == lItemData || (number && *number == lItemData))
            return {i, true};
        if (entries[i].itemData == 255)
            fallback = i;
    }
    // An existing selection is left alone when the value is missing; found stays false in both
    // cases, so the caller can tell.
    if (currentIndex == -1 && fallback != -1)
        return {fallback, false};
    return {currentIndex, false};
}

std::optional<qint32> ComboItemValue(const QList<ComboEntry>& entries, int currentIndex,
                                     bool bFromList) {
    if (entries.isEmpty() || currentIndex < 0 || currentIndex >= entries.size())
        return std::nullopt;
    const ComboEntry& entry = entries[currentIndex];
    // The fraction is cut off, and a text that does not start with a number gives 0 rather than
    // nothing.
    if (bFromList)
        return static_cast<qint32>(leadingNumber(entry.text.toLatin1()));
    return entry.itemData;
}

CardFilter PickerFilter(CardFilter filter, qint32 maxDigits) {
    // The namespace must be spelled out, as the bare name would call this function again.
    return FilterRange::PickerFilter(filter, maxDigits);
}

QList<QByteArray> RemoveOutputCarriageReturns(ReaderConfig& cfg) {
    QList<QByteArray> notes;
    for (std::size_t n = 0; n < cfg.Convert.size(); ++n) {
        QByteArray& output = cfg.Convert[n].Output;
        if (!output.contains('\r'))
            continue;
        output.replace('\r', QByteArray());
        // The notes count entries from 1, so Convert[0] is reported as Convert(1).
        notes.append("Convert(" + QByteArray::number(static_cast<int>(n) + 1) +
                     ") output: a CR, which a settings file cannot hold, is left out "
                     "(Write stores the output without it)");
    }
    return notes;
}

int RemoveLineFeedsBeforeKeys(QByteArray& text) {
    int removed = 0;
    for (qsizetype lf = LineFeedBeforeKey(text); lf >= 0; lf = LineFeedBeforeKey(text, lf)) {
        text.remove(lf, 1);
        ++removed;
    }
    return removed;
}

QList<QByteArray> RemoveOutputLineFeedsBeforeKeys(ReaderConfig& cfg) {
    QList<QByteArray> notes;
    for (std::size_t n = 0; n < cfg.Convert.size(); ++n) {
        // The call edits the output in place; its count only decides whether the entry gets a
        // note.
        if (RemoveLineFeedsBeforeKeys(cfg.Convert[n].Output) == 0)
            continue;
        notes.append("Convert(" + QByteArray::number(static_cast<int>(n) + 1) +
                     ") output: a LF before a setting's name, which a settings file cannot hold, "
                     "is left out (Write stores the output without it)");
    }
    return notes;
}

} // namespace WindowRules
