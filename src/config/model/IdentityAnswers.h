#pragma once

#include <QByteArray>
#include <optional>

// The reader's two identity answers, read the same way wherever they are asked for.
namespace IdentityAnswers {

// What a TKL482's polling answer matches, the way AutoScan matches it.
inline constexpr char kProductPattern[] = "TKL*482*";

// Whether a polling answer is one of a TKL482. Nothing else is read or written, whichever way
// the port was reached.
bool IsTkl482(const QByteArray& polled);

// What answered instead of a TKL482: the product name, or the whole answer when it names none.
QByteArray AnsweredProduct(const QByteArray& polled);

// "COM1: ABC-100 is not a TKL482", with the product as the caller shows it.
QByteArray NotTkl482Line(const QByteArray& portName, const QByteArray& product);

// The polling answer "TKL-482,00": the product name is its first field. An answer with fewer
// than two fields (an empty one included) names no product.
std::optional<QByteArray> ProductName(const QByteArray& polled);

// The version answer "ROM-T1253,V1.01R5": exactly two fields, firmware serial number and
// firmware version.
struct Version {
    QByteArray ROMSN;
    QByteArray ROMVersion;
};
std::optional<Version> ParseVersion(const QByteArray& answer);

} // namespace IdentityAnswers
