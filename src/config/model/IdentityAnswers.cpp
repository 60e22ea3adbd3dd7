#include "config/model/IdentityAnswers.h"

#include "base/Wildcard.h"

#include <QList>

namespace IdentityAnswers {

std::optional<QByteArray> ProductName(const QByteArray& polled) {
    const QList<QByteArray> fields = polled.split(',');
    if (fields.size() < 2)
        return std::nullopt;
    return fields.first();
}

std::optional<Version> ParseVersion(const QByteArray& answer) {
    const QList<QByteArray> fields = answer.split(',');
    if (fields.size() != 2)
        return std::nullopt;
    return Version{fields[0], fields[1]};
}

bool IsTkl482(const QByteArray& polled) {
    return !polled.isEmpty() && Wildcard::Names(polled, kProductPattern);
}

QByteArray AnsweredProduct(const QByteArray& polled) {
    const auto product = ProductName(polled);
    return product ? *product : polled;
}

QByteArray NotTkl482Line(const QByteArray& portName, const QByteArray& product) {
    return portName + ": " + product + " is not a TKL482";
}

} // namespace IdentityAnswers
