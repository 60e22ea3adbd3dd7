/*
 * Reports the card at one reader: connects, asks for the card once, and turns the answer into a
 * line of text or a JSON object on stdout. No answer, an unknown type and a number that does not
 * fit its type end on stderr with kExitFailed, while a reader without a card is a success.
 */
#include "cli/Commands.h"
#include "cli/ConnectedReader.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "config/reader/CardInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr char kEmpty[] = "Empty";
}

int runCard(const CommonOptions& options) {
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    const CardInfo card = CardInfo::Read(reader.link);
    switch (card.result) {
    case CardInfo::Result::NoAnswer:
        printError(reader.failure("the reader gave no card information"));
        return kExitFailed;
    case CardInfo::Result::UnknownType:
        // The type is shown as two upper-case hex digits: 5 gives "05", 26 gives "1A".
        printError(
            reader.failure("the reader reported an unknown card type " +
                           QByteArray::number(card.type, 16).toUpper().rightJustified(2, '0')));
        return kExitFailed;
    case CardInfo::Result::Empty:
    case CardInfo::Result::Card:
        break;
    }
    const bool present = card.result == CardInfo::Result::Card;
    // The answer carries no checksum: a number cut off or garbled on the line is refused, and
    // nothing the reader sent reaches the terminal unescaped.
    if (present && !CardInfo::SerialFits(card.type, card.serial)) {
        printError(reader.failure("the reader gave no valid card number: \"" +
                                  printable(card.serial) + "\""));
        return kExitFailed;
    }
    QByteArray result;
    if (options.json) {
        // Without a card the object holds only "present": false, so a script has to test that
        // before it reads the type, name or serial.
        QJsonObject o{{"present", present}};
        if (present) {
            o.insert("type", card.type);
            o.insert("name", QString::fromLatin1(CardInfo::TypeName(card.type)));
            o.insert("serial", QString::fromLatin1(card.serial));
        }
        result = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    } else if (present) {
        result = QByteArray(CardInfo::TypeName(card.type)) + ' ' + card.serial + '\n';
    } else {
        result = QByteArray(kEmpty) + '\n';
    }
    return writeStdout(result) ? kExitOk : kExitFailed;
}
