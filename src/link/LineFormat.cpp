#include "LineFormat.h"

namespace LineFormat {

namespace {
constexpr char kParityLetters[] = "noems";
}

bool parseControlSettings(const QByteArray& text, CommState& state) {
    const auto fields = text.split(',');
    if (fields.size() != 4)
        return false;
    bool ok = false;
    const auto speed = fields[0].trimmed().toInt(&ok);
    if (!ok || speed <= 0)
        return false;
    const auto parityField = fields[1].trimmed().toLower();
    if (parityField.size() != 1)
        return false;
    const char* letter = std::char_traits<char>::find(kParityLetters, 5, parityField[0]);
    if (!letter)
        return false;
    const auto dataBits = fields[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 4 || dataBits > 8)
        return false;
    const auto stop = fields[3].trimmed();
    int stopCode;
    if (stop == "1")
        stopCode = 0;
    else if (stop == "1.5")
        stopCode = 1;
    else if (stop == "2")
        stopCode = 2;
    else
        return false;
    state.BaudRate = speed;
    state.Parity = static_cast<int>(letter - kParityLetters);
    state.ByteSize = dataBits;
    state.StopBits = stopCode;
    return true;
}

QByteArray controlSettingsText(const CommState& state) {
    static constexpr const char* stops[] = {"1", "1.5", "2"};
    return QByteArray::number(state.BaudRate) + ',' + kParityLetters[state.Parity] + ',' +
           QByteArray::number(state.ByteSize) + ',' + stops[state.StopBits];
}

} // namespace LineFormat
