#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// Rules of the configuration window that need no widget, so they can be checked case by case.
namespace WindowRules {

// "TKL-482" with version 1.2.34 gives "TKL-482 - V1.2R34".
QString Caption(const QString& designCaption, int major, int minor, int revision);

// The command line is the arguments after the program, joined by blanks as the shell received
// them; test mode when it holds "DIAGNOSE" in any letter case. A word split by a blank is not it.
bool IsTestMode(const QStringList& arguments);

// The number after the first "V" plus the number after the first "R" divided by 100000
// ("V1.01R5" gives 1.01005); a missing number counts 0.
double FirmwareVersionNumber(const QByteArray& szVersion);

// "ID without leading zero(s)" exists from 1.01004 on.
bool LeadingZerosOffered(double version);

// The delimiter "None" exists from 1.01005 on the firmware "ROM-T1253", from 1.01007 on any other.
bool NoneDelimiterOffered(const QByteArray& romSN, double version);

// Log lines: the stamp, then the message in the colour its outcome mark gives it.
enum class LogColour { Black, Blue, Red };
LogColour MessageColour(const QByteArray& szMsg);
QRgb ColourValue(LogColour colour);
// The colour a log line is drawn in on a background of base, text being the palette's text
// colour: black is the text colour; blue and red are the classic colours above where they stand
// out from base (on white), shades that do elsewhere (lighter ones on a dark background).
QRgb ColourOn(LogColour colour, QRgb text, QRgb base);
// Relative luminance of a colour, 0 (black) to 1 (white), and the contrast of two colours, 1 to 21.
double Luminance(QRgb colour);
double ContrastRatio(QRgb a, QRgb b);
QString TimeStamp(const QTime& time);

// One entry of a drop-down list: its text and its code.
struct ComboEntry {
    QString text;
    qint32 itemData = 0;
};

// What selecting a value does to a list: the index it then shows and whether the value was found.
struct ComboChoice {
    int index = -1;
    bool found = false;
};

// The entry whose code, or whose text read as a number, equals the value. Without one, the last
// entry coded 255 is taken, but only when nothing is selected yet.
ComboChoice SelectComboIndex(const QList<ComboEntry>& entries, int currentIndex, qint32 lItemData);

// The value of the selected entry: the number in its text when bFromList, else its code;
// nothing when no entry is selected.
std::optional<qint32> ComboItemValue(const QList<ComboEntry>& entries, int currentIndex,
                                     bool bFromList);

// A filter as the digit-range picker shows it (FilterRange::PickerFilter), so a negative
// length from a file never reaches the picker.
CardFilter PickerFilter(CardFilter filter, qint32 maxDigits);

// Takes the carriage returns out of the string table's outputs, which a settings file cannot
// hold (the window's last configuration could not be kept). One log line per entry changed.
QList<QByteArray> RemoveOutputCarriageReturns(ReaderConfig& cfg);

// Takes out of text every LF that a settings file would read as a line end (one before a
// setting's name and "="); any other LF stays. How many were taken out.
int RemoveLineFeedsBeforeKeys(QByteArray& text);
// The same for the string table's outputs. One log line per entry changed.
QList<QByteArray> RemoveOutputLineFeedsBeforeKeys(ReaderConfig& cfg);
// The log line of the output field when it has taken such a LF out.
inline constexpr char kOutputLineFeedLeftOut[] =
    "Output: a LF before a setting's name, which a settings file cannot hold, is left out";

} // namespace WindowRules
