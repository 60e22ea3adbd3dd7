#include "config/model/ReaderSpeeds.h"

namespace ReaderSpeeds {

const QList<qint32>& All() {
    static const QList<qint32> speeds = [] {
        QList<qint32> out;
        for (const QByteArray& speed : QByteArray(kList).split(','))
            out.append(speed.toInt());
        return out;
    }();
    return speeds;
}

bool Contains(qint32 baud) {
    return All().contains(baud);
}

QByteArray Joined(const char* separator) {
    return QByteArray(kList).replace(",", separator);
}

} // namespace ReaderSpeeds
