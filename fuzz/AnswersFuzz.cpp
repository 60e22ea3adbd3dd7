// The reader's answers that are read as text: the card information, the version and the polling
// answer. Whatever they hold, the parsers give a well-formed result or none.
#include "FuzzInput.h"
#include "config/model/CardTypes.h"
#include "config/model/IdentityAnswers.h"
#include "config/reader/CardInfo.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const CardInfo card = CardInfo::Parse(answer);
    if (card.result == CardInfo::Result::Card) {
        if (!CardTypes::IsKnown(card.type) || *CardInfo::TypeName(card.type) == '\0')
            std::abort();
    }
    if (card.acknowledged() != answer.startsWith('A'))
        std::abort();

    if (const auto version = IdentityAnswers::ParseVersion(answer)) {
        if (version->ROMSN.contains(',') || version->ROMVersion.contains(','))
            std::abort();
    }
    if (const auto product = IdentityAnswers::ProductName(answer)) {
        if (product->contains(',') || !answer.contains(','))
            std::abort();
    }
    return 0;
}
