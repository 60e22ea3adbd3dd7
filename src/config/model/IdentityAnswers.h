#pragma once

#include <QByteArray>
#include <optional>

// The reader's two identity answers, read the same way wherever they are asked for.
namespace IdentityAnswers {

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
