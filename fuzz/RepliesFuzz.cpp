// The reader's side of every exchange played by the fuzz input: identity, register reads and
// writes, dumps and whole read-alls and write-alls get arbitrary answers. Nothing may fail, hang
// or take a value the answer did not carry.
#include "CardInfo.h"
#include "CardTypes.h"
#include "FuzzInput.h"
#include "LinkHarness.h"
#include "MessageSink.h"
#include "ReaderConfig.h"
#include "modTKL482.h"

#include <cstdlib>

namespace {
class QuietSink final : public MessageSink {
public:
    void ShowMsg(const QByteArray&) override {}
};

constexpr size_t kDumpChunk = 0xFF;

// One answer per frame the program sends: a chunk of the input, or for the length byte FF an
// image of 512 bytes repeating the next chunk.
QByteArray nextAnswer(FuzzInput& in) {
    const uint8_t length = in.byte();
    if (length != kDumpChunk)
        return in.take(length);
    QByteArray pattern = in.chunk();
    if (pattern.isEmpty())
        pattern = QByteArray(1, '\xFF');
    QByteArray image;
    while (image.size() < 512)
        image += pattern;
    return image.left(512);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication();
    FuzzInput in(data, size);
    LinkHarness h;
    h.peer.respond = [&in](const QByteArray&) { return nextAnswer(in); };
    const uint8_t operation = in.byte();
    ucCOMM& link = *h.link;
    switch (operation % 10) {
    case 0:
        link.GetVersion();
        break;
    case 1:
        link.Polling(in.byte(), in.byte() & 1);
        break;
    case 2: {
        quint8 value = 0;
        link.GetRegister(in.byte() | (in.byte() & 1) << 8, value);
        break;
    }
    case 3:
        link.SetRegister(in.byte(), in.byte());
        break;
    case 4: {
        QByteArray value(64, '\0');
        link.GetRegisterEx(in.byte(), value, in.byte() % 65, 0, in.byte() & 1);
        break;
    }
    case 5: {
        QByteArray image(512, '\0');
        link.Dump(image);
        if (image.size() != 512)
            std::abort();
        break;
    }
    case 9: {
        const CardInfo card = CardInfo::Read(link);
        if (card.result == CardInfo::Result::Card && !CardTypes::IsKnown(card.type))
            std::abort();
        break;
    }
    default: {
        QuietSink sink;
        modTKL482 mod;
        mod.InitTKL482(&sink, &link);
        ReaderConfig cfg;
        const bool quick = operation & 0x10;
        if (operation % 10 == 8)
            mod.SetTKL482Info(cfg, quick);
        else
            mod.GetTKL482Info(cfg, quick);
        break;
    }
    }
    return 0;
}
