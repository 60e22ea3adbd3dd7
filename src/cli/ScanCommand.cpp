#include "Commands.h"
#include "ConfigJson.h"
#include "ConnectedReader.h"
#include "OutputFile.h"
#include "PrintableText.h"

#include <QJsonDocument>

int runScan(const CommonOptions& options) {
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    ReaderIdentity id;
    if (!reader.session.identify(id)) {
        printError("the reader on " + reader.session.portLabel() + " did not answer");
        return kExitFailed;
    }
    if (options.json) {
        writeStdout(QJsonDocument(identityToJson(id)).toJson(QJsonDocument::Compact) + '\n');
    } else {
        writeStdout("Port: " + id.portName + " (" + id.device.toLocal8Bit() + ")\n" +
                    "BaudRate: " + QByteArray::number(id.baud) + "\n" +
                    "Product Name: " + printable(id.productName) + "\n" +
                    "Firmware Serial Number: " + printable(id.romSN) + "\n" +
                    "Firmware Version: " + printable(id.romVersion) + "\n");
    }
    return kExitOk;
}
