/*
 * Reads the reader's EEPROM into a fixed-size image and delivers it in one of three forms: a JSON
 * object, a hex listing for the terminal or the raw bytes for a file. The image is read completely
 * before any output is opened, so a failed read leaves an existing output file untouched. The link
 * and the log both belong to the connected reader, which has to outlive them.
 */
#include "cli/Commands.h"
#include "cli/ConnectedReader.h"
#include "cli/OutputFile.h"
#include "keyboard/modByte.h"
#include "link/VexaFrame.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int kEepromSize = 512;
constexpr int kBytesPerLine = 16;

QByteArray hexListing(const QByteArray& image) {
    QByteArray text;
    // 512 bytes at 16 a line give 32 lines, the last one starting at offset 496; mid() shortens
    // the last line if the size is no multiple of 16.
    for (int offset = 0; offset < image.size(); offset += kBytesPerLine)
        text += VexaFrame::Hex(offset, 4) + ": " +
                modByte::BytesToHex(image.mid(offset, kBytesPerLine), " ") + '\n';
    return text;
}
} // namespace

int runDump(const CommonOptions& options) {
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    CliLog& log = reader.log;
    ucCOMM& link = reader.link;
    log.line("Begin Dump EEPROM...");
    QByteArray image(kEepromSize, '\0');
    if (!link.Dump(image)) {
        log.line("Dump EEPROM NG");
        printError(reader.failure("the reader gave no verified EEPROM image"));
        return kExitFailed;
    }
    log.line("Dump EEPROM OK");
    QByteArray result;
    if (options.json) {
        // JSON wherever the result goes, -o included.
        QJsonObject o{{"port", QString::fromLatin1("COM" + QByteArray::number(link.CommPort()))},
                      {"baud", link.BaudRate()},
                      {"eeprom", QString::fromLatin1(modByte::BytesToHex(image))}};
        result = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    } else {
        // Without JSON, a file gets the image byte for byte and only stdout gets the listing.
        result = options.output.isEmpty() ? hexListing(image) : image;
    }
    if (!options.output.isEmpty()) {
        QByteArray reason;
        if (!writeOutputFile(options.output, result, reason)) {
            printError(reason);
            return kExitFailed;
        }
        return kExitOk;
    }
    return writeStdout(result) ? kExitOk : kExitFailed;
}
