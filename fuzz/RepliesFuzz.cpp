// The reader's side of every exchange played by the fuzz input: identity, register reads and
// writes, dumps and whole read-alls and write-alls get arbitrary answers. Nothing may fail, hang
// or take a value the answer did not carry: every case checks what it was given against the
// answers fed to the commands that asked for it.
#include "FuzzInput.h"
#include "LinkHarness.h"
#include "config/model/CardTypes.h"
#include "config/model/ReaderConfig.h"
#include "config/reader/CardInfo.h"
#include "config/reader/MessageSink.h"
#include "config/reader/modTKL482.h"

#include <QHash>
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

// What the fed answers carried, per frame the program sent: every answer to one frame, in
// order, end to end (a reply may come in pieces, and a retry of the same command may take the
// rest of the one before).
class Exchanges {
public:
    void note(const QByteArray& frame, const QByteArray& answer) { m_answers[frame] += answer; }

    QByteArray answersTo(const QByteArray& command) const {
        return m_answers.value('\x02' + command + '\r');
    }

    // A register's value is carried as "A" and two hex digits in an answer to its read.
    bool carriesRegister(qint32 address, quint8 value) const {
        const QByteArray answers = answersTo("B" + addressText(address));
        for (qsizetype i = 0; i + 2 < answers.size(); ++i) {
            bool ok = false;
            if (answers[i] == 'A' && answers.mid(i + 1, 2).toUInt(&ok, 16) == value && ok)
                return true;
        }
        return false;
    }

    // A whole image is carried by one answer to the dump request.
    bool carriesImage(const QByteArray& image) const { return answersTo("Y").contains(image); }

    // Every write the program sent got an acknowledging answer.
    bool everyWriteAcknowledged() const {
        for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
            if (it.key().startsWith("\x02C") && !it.value().contains('A'))
                return false;
        return true;
    }

private:
    static QByteArray addressText(qint32 address) {
        return QByteArray::number(address, 16).toUpper().rightJustified(address < 256 ? 2 : 4, '0');
    }

    QHash<QByteArray, QByteArray> m_answers;
};

// Fuzz targets report a broken promise by aborting.
void require(bool promise) {
    if (!promise)
        std::abort();
}

// A text taken from an answer: empty, or found in an answer to the command that asked for it.
void requireCarried(const Exchanges& seen, const QByteArray& command, const QByteArray& text) {
    require(text.isEmpty() || seen.answersTo(command).contains(text));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication();
    FuzzInput in(data, size);
    LinkHarness h;
    Exchanges seen;
    h.peer.respond = [&in, &seen](const QByteArray& frame) {
        const QByteArray answer = nextAnswer(in);
        seen.note(frame, answer);
        return answer;
    };
    const uint8_t operation = in.byte();
    ucCOMM& link = *h.link;
    switch (operation % 10) {
    case 0:
        requireCarried(seen, "V", link.GetVersion());
        break;
    case 1: {
        const quint8 id = in.byte();
        const bool noId = in.byte() & 1;
        const QByteArray command =
            noId ? QByteArray("D")
                 : "D" + QByteArray::number(id, 16).toUpper().rightJustified(2, '0');
        requireCarried(seen, command, link.Polling(id, noId));
        break;
    }
    case 2: {
        const qint32 address = in.byte() | (in.byte() & 1) << 8;
        quint8 value = 0;
        if (link.GetRegister(address, value))
            require(seen.carriesRegister(address, value));
        break;
    }
    case 3: {
        const qint32 address = in.byte();
        const quint8 value = in.byte();
        if (link.SetRegister(address, value))
            require(seen.everyWriteAcknowledged());
        break;
    }
    case 4: {
        // Entries stay as they were until read, and are 0 after the terminator; any other
        // value was taken from an answer.
        constexpr char kUntouched = '\x5A';
        QByteArray value(64, kUntouched);
        const qint32 address = in.byte();
        const qint32 count = in.byte() % 65;
        const bool terminal = in.byte() & 1;
        link.GetRegisterEx(address, value, count, 0, terminal);
        bool ended = false;
        for (qint32 i = 0; i < static_cast<qint32>(value.size()); ++i) {
            const auto entry = static_cast<quint8>(value[i]);
            if (i >= count || value[i] == kUntouched) {
                require(i < count || value[i] == kUntouched);
            } else if (ended) {
                require(entry == 0);
            } else {
                require(seen.carriesRegister(address + i, entry));
                ended = terminal && (entry == 0x00 || entry == 0xFF);
            }
        }
        break;
    }
    case 5: {
        QByteArray image(512, '\0');
        link.Dump(image);
        require(image.size() == 512);
        require(image == QByteArray(512, '\0') || seen.carriesImage(image));
        break;
    }
    case 9: {
        const CardInfo card = CardInfo::Read(link);
        require(card.result != CardInfo::Result::Card || CardTypes::IsKnown(card.type));
        if (card.acknowledged())
            requireCarried(seen, CardInfo::kCommand, card.serial);
        break;
    }
    default: {
        QuietSink sink;
        modTKL482 mod;
        mod.InitTKL482(&sink, &link);
        ReaderConfig cfg;
        const bool quick = operation & 0x10;
        if (operation % 10 == 8) {
            if (mod.SetTKL482Info(cfg, quick))
                require(seen.everyWriteAcknowledged());
        } else {
            mod.GetTKL482Info(cfg, quick);
            if (mod.ImageValid)
                require(seen.carriesImage(mod.EEPROMImage));
            requireCarried(seen, "V", cfg.ROMSN);
            requireCarried(seen, "V", cfg.ROMVersion);
            requireCarried(seen, "D", cfg.ProductName);
        }
        break;
    }
    }
    return 0;
}
