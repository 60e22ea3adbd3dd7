// Whatever arrives on the line outside a command, in packet mode and in raw mode, in pieces
// of any size: the receive engine must take it without failing and with bounded memory.
#include "FuzzInput.h"
#include "LinkHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication();
    FuzzInput in(data, size);
    LinkHarness h;
    if (!h.link->PortOpen())
        std::abort();
    const uint8_t mode = in.byte();
    h.link->setMSCommMode(mode & 1);
    qint64 packetBytes = 0;
    QObject::connect(h.link.get(), &ucCOMM::OnPacket,
                     [&](const QByteArray& text, qint16) { packetBytes += text.size(); });
    qint64 sent = 0;
    while (!in.atEnd()) {
        const QByteArray piece = in.chunk();
        h.peer.write(piece);
        sent += piece.size();
        h.settle(2);
        if (mode & 2)
            h.link->Text(); // raw mode's reader takes what is held
    }
    h.settle();
    if (packetBytes > sent || h.link->RxCount() > sent)
        std::abort();
    return 0;
}
