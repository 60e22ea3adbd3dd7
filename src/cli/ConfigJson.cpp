/*
 * Turns a reader's configuration and identity into JSON objects for scripts. Both functions just
 * copy: text bytes are decoded to Unicode, the other fields go in as they are held, and nothing is
 * checked or left out when empty.
 */
#include "cli/ConfigJson.h"

#include "keyboard/Cp1252.h"

#include <QJsonArray>

QJsonObject configToJson(const ReaderConfig& cfg) {
    QJsonArray filters;
    for (const auto& f : cfg.Filter)
        filters.append(QJsonObject{{"start", f.Start}, {"length", f.Length}});
    QJsonArray table;
    // Entries keep their order in cfg.Convert. CardSN is read as Latin-1, while Output may hold
    // Windows-1252 characters: byte 0x80 becomes the euro sign there.
    for (const auto& e : cfg.Convert)
        table.append(QJsonObject{{"type", e.Type},
                                 {"cardSN", QString::fromLatin1(e.CardSN)},
                                 {"output", Cp1252::decode(e.Output)}});
    // Scripts look these keys up by name, so renaming one breaks them; QJsonObject keeps its keys
    // sorted, so the order here does not matter.
    return {{"productName", Cp1252::decode(cfg.ProductName)},
            {"romSN", Cp1252::decode(cfg.ROMSN)},
            {"romVersion", Cp1252::decode(cfg.ROMVersion)},
            {"prefix", Cp1252::decode(cfg.Prefix)},
            {"postfix", Cp1252::decode(cfg.Postfix)},
            {"onRemove", Cp1252::decode(cfg.OnRemove)},
            {"baudRate", cfg.BaudRate},
            {"language", cfg.Language},
            {"delimiter", cfg.Delimiter},
            {"displayCardType", cfg.DisplayCardType},
            {"cardSNConvert", cfg.CardSNConvert},
            {"useRightKeypad", cfg.UseRightKeypad},
            {"cardIDNumericSystem", cfg.CardIDNumericSystem},
            {"cardIDNumericSequence", cfg.CardIDNumericSequence},
            {"emCardIDNumericSequence", cfg.EMCardIDNumericSequence},
            {"filters", filters},
            {"convert", table},
            {"idWithoutLeadingZeros", cfg.IDWithoutLeadingZeros}};
}

// The product stands under "product" here but under "productName" in the configuration.
QJsonObject identityToJson(const ReaderIdentity& id) {
    return {{"port", QString::fromLatin1(id.portName)},
            {"device", id.device},
            {"baud", id.baud},
            {"product", Cp1252::decode(id.productName)},
            {"romSN", Cp1252::decode(id.romSN)},
            {"romVersion", Cp1252::decode(id.romVersion)}};
}
