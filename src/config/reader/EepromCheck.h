#pragma once

#include <QByteArray>
#include <QPointer>
#include <functional>

class MessageSink;
class ucCOMM;

// Log lines of the self-test.
namespace EepromCheckTexts {
inline constexpr char kTestBegin[] = "Begin Test EEPROM...";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kReadEepromOk[] = "Read EEPROM OK";
inline constexpr char kReadEepromNg[] = "Read EEPROM NG";
inline constexpr char kCheckEepromOk[] = "Check EEPROM OK";
inline constexpr char kCheckEepromNg[] = "Check EEPROM NG";
inline constexpr char kTestOk[] = "Test EEPROM OK";
inline constexpr char kTestNg[] = "Test EEPROM NG";
} // namespace EepromCheckTexts

// The EEPROM self-test of the test mode: writes a pattern over the whole EEPROM in blocks,
// reads it back with a verified dump and compares, first 0xA5, then 0xFF. Every step is a log
// line; a stop asked for is noticed after the block in progress.
class EepromCheck {
public:
    static constexpr int kEepromSize = 512;
    static constexpr int kBlockSize = 16;

    // cancelled is asked after every block. The sink belongs with the link: once the link is
    // gone (its owner closed in the middle of a wait) nothing more is reported.
    EepromCheck(ucCOMM& link, MessageSink& sink, std::function<bool()> cancelled);

    // Told after each block written, counting through both patterns (1 to kBlocks).
    std::function<void(int block, int blocks)> onBlock;
    static constexpr int kBlocks = 2 * kEepromSize / kBlockSize;

    // True when both patterns were written, read back and found whole, and no stop was asked.
    bool run();

    // Runs after the begin line, before the first write (a backup of what the reader holds);
    // false ends the test NG with nothing written.
    std::function<bool()> beforeChange;

    // "Write 0xA5 to EEPROM 0~15 byte OK"
    static QByteArray blockLine(quint8 bPattern, int start, bool ok);

private:
    // One pattern: false when the test failed, or was stopped (then sets bCancelled).
    bool testPattern(quint8 bPattern, bool& bCancelled);
    bool cancelledNow(bool& bCancelled);

    QPointer<ucCOMM> m_link;
    MessageSink& m_sink;
    std::function<bool()> m_cancelled;
    int m_blocksDone = 0;
};
