#pragma once

// A whole settings file with one required setting taken out, for every required setting in turn:
// each such file must be refused naming exactly that setting, before a reader is asked. The list
// is written out here, not taken from the program, so that a setting the program forgets to ask
// for is still dropped.
#include <QByteArray>
#include <QByteArrayList>
#include <QList>

namespace tkl482::test {

struct DroppedKey {
    QByteArray label; // what was dropped, for the test's messages
    QByteArray text;  // the file without it
    QByteArray named; // the setting the refusal names
};

// The text (CR LF lines) without the lines whose key is one of keys.
inline QByteArray withoutKeys(const QByteArray& text, const QByteArrayList& keys) {
    QByteArrayList kept;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray key = line.left(line.indexOf('='));
        if (!line.contains('=') || !keys.contains(key))
            kept.append(line);
    }
    return kept.join('\n');
}

// whole: a complete settings file holding every setting, the sequences in both their readable
// and their Hex form (as the factory file does).
inline QList<DroppedKey> droppedKeyFiles(const QByteArray& whole) {
    QByteArrayList single{"Baudrate", "Language", "CardIDNumericSystem", "CardIDNumericSequence",
                          "EMCardIDNumericSequence"};
    for (int n = 1; n <= 10; ++n) {
        single.append("Filter_Start(" + QByteArray::number(n) + ")");
        single.append("Filter_Length(" + QByteArray::number(n) + ")");
    }
    single.append({"Delimiter", "DisplayCardType", "CardSNConvert", "UseRightKeypad",
                   "IDWithoutLeadingZeros"});
    const QByteArrayList plain{"Prefix", "Postfix", "OnRemove"};
    const QByteArrayList hex{"PrefixHex", "PostfixHex", "OnRemoveHex"};

    // Either form of a sequence is enough; a file with neither is named by the Hex form.
    const QByteArray plainOnly = withoutKeys(whole, hex);
    const QByteArray hexOnly = withoutKeys(whole, plain);
    QList<DroppedKey> out;
    for (const QByteArray& key : single)
        out.append({key, withoutKeys(plainOnly, {key}), key});
    for (qsizetype i = 0; i < plain.size(); ++i) {
        out.append({plain[i] + " (no Hex form)", withoutKeys(plainOnly, {plain[i]}), hex[i]});
        out.append({hex[i] + " (no readable form)", withoutKeys(hexOnly, {hex[i]}), hex[i]});
    }
    return out;
}

} // namespace tkl482::test
