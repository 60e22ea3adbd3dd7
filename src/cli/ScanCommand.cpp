#include "Commands.h"
#include "OutputFile.h"

#include <QJsonDocument>

int runScan(const CommonOptions& options) {
    CliLog log(options.quiet);
    ucCOMM link;
    log.follow(link);
    ReaderSession session(link, log);
    QByteArray reason;
    if (!session.connect(options.connect, reason)) {
        printError(reason);
        return kExitFailed;
    }
    const ReaderIdentity id = session.identify();
    if (options.json) {
        writeStdout(QJsonDocument(id.toJson()).toJson(QJsonDocument::Compact) + '\n');
    } else {
        writeStdout("Port: " + id.portName + " (" + id.device.toLocal8Bit() + ")\n" + "BaudRate: " +
                    QByteArray::number(id.baud) + "\n" + "Product Name: " + id.productName + "\n" +
                    "Firmware Serial Number: " + id.romSN + "\n" +
                    "Firmware Version: " + id.romVersion + "\n");
    }
    return kExitOk;
}
