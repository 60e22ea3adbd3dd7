#pragma once

#include <QByteArray>

class ucCOMM;

// What the reader says about the card lying on it, from its answer to the card-information
// command: "A", the card type as two hex digits (FF: no card), one separator, the serial
// number as the reader prints it.
struct CardInfo {
    enum class Result {
        NoAnswer,    // no answer, or one that does not acknowledge
        Empty,       // acknowledged: no card on the reader
        Card,        // a card of a known type (1 to 5)
        UnknownType, // acknowledged, but with a type code this program does not know
    };

    static constexpr char kCommand[] = "J";
    static constexpr char kNoCard[] = "AFF";
    static constexpr int kNoCardType = 0xFF;
    // A reader that has just seen a card may still answer "no card": it is asked once more.
    static constexpr int kRetryDelayMs = 50;

    Result result = Result::NoAnswer;
    int type = 0;      // the code as the reader sent it (0 when it sent none)
    QByteArray serial; // the answer from its fifth character on

    bool acknowledged() const { return result != Result::NoAnswer; }

    // The answer text of the card-information command, without framing.
    static CardInfo Parse(const QByteArray& answer);

    // Asks the reader on the open link: sends J until two answers in a row agree (the answer
    // carries no checksum) and, when the agreed answer says "no card", waits kRetryDelayMs
    // (events keep running) and asks the same way once more, taking that answer in place of
    // the first. Returns the answer text; "" when none was agreed or the link was destroyed
    // meanwhile.
    static QByteArray Exchange(ucCOMM& link);

    // Exchange, then Parse.
    static CardInfo Read(ucCOMM& link);

    // "Mifare 1K", "Mifare 4K", "UltraLight", "DESFire", "EM125K" for the codes 1 to 5; ""
    // for any other.
    static const char* TypeName(int type);

    // A serial number as a card ID field takes it: 1 to 14 hex digits. Whatever else the
    // line brought (a cut or garbled answer, control bytes) is no card's number.
    static constexpr int kMaxSerialDigits = 14;
    static bool SerialIsHex(const QByteArray& serial);
    // A serial number of a known card type: hex digits, exactly as many as its type has (8,
    // 8, 14, 14, 10). A number cut short or lengthened on the line is no card's number.
    static bool SerialFits(int type, const QByteArray& serial);
};
