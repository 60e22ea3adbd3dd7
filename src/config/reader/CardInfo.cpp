#include "config/reader/CardInfo.h"

#include "base/NumberText.h"
#include "config/model/CardTypes.h"
#include "config/reader/ConfirmedAnswer.h"
#include "link/ucCOMM.h"

#include <QPointer>
#include <array>
#include <cctype>

namespace {
constexpr int kTypeColumn = 1; // after the acknowledgement
constexpr int kTypeWidth = 2;
constexpr int kSerialColumn = 4; // after the type and its separator
} // namespace

CardInfo CardInfo::Parse(const QByteArray& answer) {
    CardInfo info;
    if (!answer.startsWith('A'))
        return info;
    // The reader's tools read the type as the leading hex digits of its two characters.
    info.type = static_cast<int>(NumberText::HexVal(answer.mid(kTypeColumn, kTypeWidth)));
    if (info.type == kNoCardType) {
        info.result = Result::Empty;
    } else if (!CardTypes::IsKnown(info.type)) {
        info.result = Result::UnknownType;
    } else {
        info.result = Result::Card;
    }
    info.serial = answer.mid(kSerialColumn);
    return info;
}

QByteArray CardInfo::Exchange(ucCOMM& link) {
    const QPointer<ucCOMM> alive(&link);
    auto ask = [&link] { return link.SendVexaCMD(kCommand); };
    std::optional<QByteArray> answer = ConfirmedAnswer::Ask(link, ask);
    if (!alive || !answer)
        return {};
    if (!answer->startsWith(kNoCard))
        return *answer;
    // A cancelled pause keeps the first answer: the reader did say there is no card.
    const bool waited = link.Pause(kRetryDelayMs);
    if (!alive)
        return {};
    if (!waited)
        return *answer;
    answer = ConfirmedAnswer::Ask(link, ask);
    return alive && answer ? *answer : QByteArray();
}

CardInfo CardInfo::Read(ucCOMM& link) {
    return Parse(Exchange(link));
}

bool CardInfo::SerialFits(int type, const QByteArray& serial) {
    return SerialIsHex(serial) && serial.size() == CardTypes::SerialDigits(type);
}

bool CardInfo::SerialIsHex(const QByteArray& serial) {
    if (serial.isEmpty() || serial.size() > kMaxSerialDigits)
        return false;
    for (const char c : serial) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

const char* CardInfo::TypeName(int type) {
    return CardTypes::Name(type);
}
