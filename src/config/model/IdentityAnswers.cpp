#include "config/model/IdentityAnswers.h"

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

} // namespace IdentityAnswers
