#include "config/model/CardTypes.h"

#include "base/NumberText.h"

namespace CardTypes {

QByteArray SerialToBytes(const QByteArray& digits, int count) {
    QByteArray bytes(count, '\0');
    for (qsizetype j = 0, k = 0; j < digits.size() && k < count; j += 2, ++k)
        bytes[k] = static_cast<char>(NumberText::HexVal(digits.mid(j, 2)));
    return bytes;
}

} // namespace CardTypes
