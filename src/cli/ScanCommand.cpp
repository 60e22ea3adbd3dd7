#include "Commands.h"
#include "ConfigJson.h"
#include "ConnectedReader.h"
#include "OutputFile.h"

#include <QJsonDocument>

int runScan(const CommonOptions& options) {
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    const ReaderIdentity id = reader.session.identify();
    if (options.json) {
        writeStdout(QJsonDocument(identityToJson(id)).toJson(QJsonDocument::Compact) + '\n');
    } else {
        writeStdout("Port: " + id.portName + " (" + id.device.toLocal8Bit() + ")\n" + "BaudRate: " +
                    QByteArray::number(id.baud) + "\n" + "Product Name: " + id.productName + "\n" +
                    "Firmware Serial Number: " + id.romSN + "\n" +
                    "Firmware Version: " + id.romVersion + "\n");
    }
    return kExitOk;
}
