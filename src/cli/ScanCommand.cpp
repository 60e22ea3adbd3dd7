/*
 * Looks for a reader, with or without a named port, and prints who it is as one compact JSON line
 * or as labelled text. The identity comes from the connected reader; port failures go to its log
 * and the result to standard output, so a script can read the result alone.
 */
#include "cli/Commands.h"
#include "cli/ConfigJson.h"
#include "cli/ConnectedReader.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"

#include <QFile>
#include <QJsonDocument>

int runScan(const CommonOptions& options) {
    ConnectedReader reader(options);
    reader.explainEveryPort = true;
    if (!reader.connect(options))
        return kExitFailed;
    // Ports that could not be looked at are worth knowing about even when a reader was found.
    for (const QByteArray& line : reader.portFailures)
        reader.log.line(line);
    const ReaderIdentity& id = reader.id;
    const bool written =
        options.json
            ? writeStdout(QJsonDocument(identityToJson(id)).toJson(QJsonDocument::Compact) + '\n')
            : writeStdout("Port: " + id.portName + " (" + printable(QFile::encodeName(id.device)) +
                          ")\n" + "BaudRate: " + QByteArray::number(id.baud) + "\n" +
                          "Product Name: " + readerText(id.productName) + "\n" +
                          "Firmware Serial Number: " + readerText(id.romSN) + "\n" +
                          "Firmware Version: " + readerText(id.romVersion) + "\n");
    // A result that could not be written fails the command even though the reader was found.
    return written ? kExitOk : kExitFailed;
}
