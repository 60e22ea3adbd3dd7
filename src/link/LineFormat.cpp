#include "link/LineFormat.h"

#include "base/NumberText.h"

#include <cctype>

namespace LineFormat {

namespace {
// The position is the parity code: N is 0, S is 4. Reordering changes what both parsing and
// printing mean.
constexpr char kParityLetters[] = "NOEMS";
constexpr const char* kStopBits[] = {"1", "1.5", "2"};

bool inRange(const CommState& state) {
    return state.Parity >= 0 && state.Parity <= 4 && state.ByteSize >= 4 && state.ByteSize <= 8 &&
           state.StopBits >= 0 && state.StopBits <= 2;
}

// Both tables are indexed unchecked, so Parity must be 0 to 4 and StopBits 0 to 2.
QByteArray settingsText(const CommState& state, bool upperParity) {
    const char letter = kParityLetters[state.Parity];
    return QByteArray::number(state.BaudRate) + ',' +
           (upperParity ? letter : static_cast<char>(std::tolower(letter))) + ',' +
           QByteArray::number(state.ByteSize) + ',' + kStopBits[state.StopBits];
}
} // namespace

int parityCode(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // The length 5 leaves out the closing zero byte, so a zero character gives -1 rather than 5.
    // An 'e' becomes 'E' at index 2, even parity.
    const char* found = std::char_traits<char>::find(kParityLetters, 5, upper);
    return found ? static_cast<int>(found - kParityLetters) : -1;
}

bool applySettingsFields(const QByteArray& text, CommState& state) {
    bool taken = false;
    for (const QByteArray& raw : text.split(',')) {
        const QByteArray field = raw.trimmed();
        bool numeric = false;
        const double v = field.toDouble(&numeric);
        if (numeric) {
            // The three ranges don't overlap, so the value alone tells the kind: "7,19200" sets 7
            // data bits and 19200 baud. A number outside them, such as 3, is skipped.
            if (v >= 75 && v <= 256000) {
                state.BaudRate = NumberText::RoundToLong(v);
                taken = true;
            } else if (v >= 4 && v <= 8) {
                state.ByteSize = static_cast<int>(v);
                taken = true;
            } else if (v == 1 || v == 1.5 || v == 2) {
                state.StopBits = v == 1 ? 0 : (v == 1.5 ? 1 : 2);
                taken = true;
            }
            continue;
        }
        if (field.isEmpty())
            continue;
        const int parity = parityCode(field[0]);
        if (parity >= 0) {
            state.Parity = parity;
            taken = true;
        }
    }
    return taken;
}

bool parseControlSettings(const QByteArray& text, CommState& state) {
    const auto fields = text.split(',');
    if (fields.size() != 4)
        return false;
    bool ok = false;
    const auto speed = fields[0].trimmed().toInt(&ok);
    if (!ok || speed <= 0)
        return false;
    const auto parityField = fields[1].trimmed();
    const int parity = parityField.size() == 1 ? parityCode(parityField[0]) : -1;
    if (parity < 0)
        return false;
    const auto dataBits = fields[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 4 || dataBits > 8)
        return false;
    const auto stop = fields[3].trimmed();
    int stopCode = -1;
    for (int code = 0; code < 3; ++code) {
        if (stop == kStopBits[code])
            stopCode = code;
    }
    if (stopCode < 0)
        return false;
    // Written only once all four fields have passed, so a refused string leaves the caller's state
    // as it was. "9600,n,8,1" gives 9600, 0, 8, 0.
    state.BaudRate = speed;
    state.Parity = parity;
    state.ByteSize = dataBits;
    state.StopBits = stopCode;
    return true;
}

QByteArray controlSettingsText(const CommState& state) {
    return settingsText(state, false);
}

// A code of -1, which GetCommState reports for an unknown parity or stop setting, ends here as ""
// instead of indexing outside a table.
QByteArray portSettingsText(const CommState& state) {
    return inRange(state) ? settingsText(state, true) : QByteArray();
}

} // namespace LineFormat
