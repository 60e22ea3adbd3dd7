#include "Commands.h"
#include "ConfigJson.h"
#include "ConnectedReader.h"
#include "OutputFile.h"
#include "PrintableText.h"

#include <QFile>
#include <QJsonDocument>

int runScan(const CommonOptions& options) {
    ConnectedReader reader(options);
    if (!reader.connect(options))
        return kExitFailed;
    const ReaderIdentity& id = reader.id;
    const bool written =
        options.json
            ? writeStdout(QJsonDocument(identityToJson(id)).toJson(QJsonDocument::Compact) + '\n')
            : writeStdout("Port: " + id.portName + " (" + QFile::encodeName(id.device) + ")\n" +
                          "BaudRate: " + QByteArray::number(id.baud) + "\n" +
                          "Product Name: " + printable(id.productName) + "\n" +
                          "Firmware Serial Number: " + printable(id.romSN) + "\n" +
                          "Firmware Version: " + printable(id.romVersion) + "\n");
    return written ? kExitOk : kExitFailed;
}
