/*
 * Turns a reader's header, settings and EEPROM image into one text and reads it back. fileText
 * appends the parts in a fixed order and ends with a SHA-256 of everything before it; parse walks
 * the same order with one line index that only moves forward, and hands out an image only after
 * the checksum has matched. headerFromHead shares the header line reader with parse but accepts a
 * text cut off further on. No state is kept between calls.
 */
#include "config/files/BackupFormat.h"

#include "config/files/SettingsFile.h"
#include "config/model/RegisterMap.h"
#include "config/model/StringTableLine.h"

#include <QCryptographicHash>
#include <QList>
#include <QTimeZone>

namespace ReaderBackup {
namespace {
constexpr char kLineEnd[] = "\r\n";
constexpr char kChecksumKey[] = "SHA256=";
constexpr int kChecksumDigits = 64;
constexpr int kRowDigits = kImageLineBytes * 2;
// One row per 16 bytes. The message in parse that names row 496 as the last is written out by
// hand, so it has to follow a change of either size.
constexpr int kRows = RegisterMap::kEepromSize / kImageLineBytes;
constexpr char kTimeFormat[] = "yyyy-MM-dd'T'HH:mm:ss.zzz'Z'";
// The plain lines of the key sequences: their Hex lines carry every byte, so a line break
// there can go.
const char* const kPlainSequenceKeys[] = {"Prefix=", "Postfix=", "OnRemove="};

QByteArray section(const char* name) {
    return QByteArray("[") + name + ']';
}

// Pads to three decimal digits: 0 gives 000, 16 gives 016. rowProblem compares labels as text, so
// 16= does not pass for 016=.
QByteArray rowLabel(int address) {
    return QByteArray::number(address).rightJustified(3, '0');
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

QByteArray checksumOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper();
}

// The settings section of a backup: a settings file whose every value stays on its line, or
// nothing when one cannot (an output text holding a CR or LF: the image still has it).
QByteArray settingsSection(const ReaderConfig& cfg) {
    if (!cfg.Valid)
        return {};
    const auto lines = StringTable::LinesFromConfig(cfg);
    if (!InfoFileTextProblem(lines).isEmpty())
        return {};
    QByteArray out;
    // Splitting at CR turns A=1 CR LF B=2 CR LF into three pieces: A=1, LF B=2 and a lone LF. A CR
    // inside a value with no LF behind it yields a piece that does not start with LF, and the
    // whole section is given up.
    QList<QByteArray> written = InfoFileText(cfg, lines, true).split('\r');
    // Every line ends with CR LF: the pieces after the first start with its LF.
    for (qsizetype i = 0; i < written.size(); ++i) {
        QByteArray line = written[i];
        if (i > 0 && !line.startsWith('\n'))
            return {};
        if (i > 0)
            line.remove(0, 1);
        // The piece after the last CR must have been just its LF, already removed here; anything
        // left means the text did not end with CR LF.
        if (i + 1 == written.size()) {
            if (!line.isEmpty())
                return {};
            break;
        }
        // Has to run before the LF test below, or a key sequence holding an LF would cost the
        // whole section.
        for (const char* key : kPlainSequenceKeys) {
            if (line.startsWith(key))
                line = QByteArray(key) + line.mid(qstrlen(key)).replace('\n', QByteArray());
        }
        if (line.contains('\n'))
            return {};
        out += line + kLineEnd;
    }
    return out;
}

struct Lines {
    QList<QByteArray> lines;
    QList<qsizetype> starts; // offset of each line in the text
    QString problem;
};

// Lines ended by CR LF, each line's offset kept for the checksum.
Lines splitLines(const QByteArray& text) {
    Lines out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype end = text.indexOf(kLineEnd, from);
        const qsizetype stop = end < 0 ? text.size() : end;
        const QByteArray line = text.mid(from, stop - from);
        const int number = static_cast<int>(out.lines.size()) + 1;
        // The CR LF found is the first one, so a CR or LF still in the line stands alone; bytes
        // after the last CR LF are an unfinished line. Both are refused.
        if (end < 0 || line.contains('\r') || line.contains('\n')) {
            out.problem = QStringLiteral("line %1 is not ended by CR LF").arg(number);
            return out;
        }
        out.lines.append(line);
        // [Reader] and its CR LF take 10 bytes, so the second line starts at 10. parse hashes up
        // to the offset of the checksum line.
        out.starts.append(from);
        from = end + 2;
    }
    return out;
}

// Fills the field of a known key and passes over unknown keys and lines without a key. A key given
// twice keeps its last value. The format stays out of Header and is judged by parse alone.
void readHeaderLine(const QByteArray& line, Header& header, QByteArray& format) {
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return;
    const QByteArray key = line.left(eq);
    const QByteArray value = decodeValue(line.mid(eq + 1));
    if (key == "Backup")
        format = value;
    else if (key == "Taken")
        header.taken =
            QDateTime::fromString(QString::fromLatin1(value), QLatin1String(kTimeFormat));
    else if (key == "Port")
        header.port = value;
    else if (key == "Change")
        header.change = value;
    else if (key == "ProductName")
        header.productName = value;
    else if (key == "ROMSN")
        header.romSN = value;
    else if (key == "ROMVersion")
        header.romVersion = value;
    // The quoted Z in the format is matched as plain text, so the parsed time counts as local;
    // this relabels the same clock reading as UTC without shifting it. Running again after later
    // header lines changes nothing.
    if (header.taken.isValid())
        header.taken.setTimeZone(QTimeZone::utc());
}

// Returns why a line is not the row due at address, or an empty text when it is exactly the label,
// '=' and 32 hex digits. The caller must go through the addresses in ascending order, as the
// wording for repeated rows relies on it.
QString rowProblem(const QByteArray& line, int address) {
    const QByteArray label = rowLabel(address);
    const QString row = QStringLiteral("row %1").arg(QLatin1String(label));
    const qsizetype eq = line.indexOf('=');
    bool numbered = false;
    const int given = eq > 0 ? line.left(eq).toInt(&numbered) : -1;
    if (!numbered || line.startsWith(kChecksumKey))
        return row + QStringLiteral(" is missing");
    if (given != address || line.left(eq) != label) {
        // The rows before this one have been accepted by now, so a smaller multiple of 16 was
        // already seen: 016 where 032 is due comes twice, while 048 there means that 032 is
        // missing.
        if (numbered && given < address && given % kImageLineBytes == 0 && given >= 0)
            return QStringLiteral("row %1 comes twice").arg(QLatin1String(line.left(eq)));
        return row + QStringLiteral(" is missing");
    }
    const QByteArray hex = line.mid(eq + 1);
    // QByteArray::fromHex skips characters that are not hex digits, so they have to be caught
    // here. Testing them before the length names a stray character even in a row of the wrong
    // length.
    for (qsizetype i = 0; i < hex.size(); ++i) {
        if (!isHexDigit(hex[i]))
            return row + QStringLiteral(" holds '%1', which is not a hex digit")
                             .arg(QString::fromLatin1(encodeValue(hex.mid(i, 1))));
    }
    if (hex.size() < kRowDigits)
        return row + QStringLiteral(" is cut short (%1 of %2 hex digits)")
                         .arg(hex.size())
                         .arg(kRowDigits);
    if (hex.size() > kRowDigits)
        return row + QStringLiteral(" is too long (%1 hex digits, not %2)")
                         .arg(hex.size())
                         .arg(kRowDigits);
    return {};
}
} // namespace

// A=B C becomes A%3DB%20C. Escaping the brackets and '=' as well keeps a value from looking like a
// section or a key. The unsigned copy keeps bytes from 0x80 up from turning negative where char is
// signed.
QByteArray encodeValue(const QByteArray& value) {
    QByteArray out;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '%' || c == '[' || c == ']' || c == '=')
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

QByteArray decodeValue(const QByteArray& encoded) {
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // A % without two hex digits after it is kept as it stands, so decoding cannot fail.
        // encodeValue writes a literal % as %25, which keeps the round trip exact.
        if (encoded[i] == '%' && i + 2 < encoded.size() && isHexDigit(encoded[i + 1]) &&
            isHexDigit(encoded[i + 2])) {
            out += static_cast<char>(encoded.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

// Gives an empty text when the image has the wrong size, so the caller has to test for that before
// writing.
QByteArray fileText(const Header& header, const ReaderConfig& cfg, const QByteArray& image) {
    if (image.size() != RegisterMap::kEepromSize)
        return {};
    QByteArray text = section(kReaderSection) + kLineEnd;
    auto put = [&text](const char* key, const QByteArray& value) {
        text += QByteArray(key) + '=' + encodeValue(value) + kLineEnd;
    };
    put("Backup", kFormat);
    put("Taken", header.taken.toUTC().toString(QLatin1String(kTimeFormat)).toLatin1());
    put("Port", header.port);
    put("Change", header.change);
    put("ProductName", header.productName);
    put("ROMSN", header.romSN);
    put("ROMVersion", header.romVersion);
    text += settingsSection(cfg);
    text += section(kImageSection) + kLineEnd;
    for (int a = 0; a < image.size(); a += kImageLineBytes)
        text += rowLabel(a) + '=' + image.mid(a, kImageLineBytes).toHex().toUpper() + kLineEnd;
    // The right-hand side is computed before anything is appended, so the sum covers the text up
    // to its own line, the same range parse hashes.
    text += kChecksumKey + checksumOf(text) + kLineEnd;
    return text;
}

// Accepts bare LF endings, blanks around the line and either letter case, so a damaged backup that
// parse refuses can still be recognised as one.
bool isBackupText(const QByteArray& text) {
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed().toUpper();
        if (line == section(kImageSection) || line == section(kReaderSection).toUpper())
            return true;
    }
    return false;
}

Parsed parse(const QByteArray& text) {
    Parsed out;
    // The header lines read so far stay in the result, so a refused file can still be described;
    // checked stays false.
    auto refuse = [&out](const QString& why) {
        out.problem = why;
        out.image.clear();
        return out;
    };
    const Lines split = splitLines(text);
    if (!split.problem.isEmpty())
        return refuse(split.problem);
    const QList<QByteArray>& lines = split.lines;
    if (lines.isEmpty() || lines.first() != section(kReaderSection))
        return refuse(QStringLiteral("it has no [Reader] section naming the reader"));
    QByteArray format;
    qsizetype i = 1;
    for (; i < lines.size() && !lines[i].startsWith('['); ++i)
        readHeaderLine(lines[i], out.header, format);
    if (format.isEmpty())
        return refuse(QStringLiteral("it has no checksum (a backup of an older version), so its "
                                     "image cannot be checked"));
    if (format != kFormat)
        return refuse(QStringLiteral("it is a backup of another version (Backup=%1)")
                          .arg(QString::fromLatin1(encodeValue(format))));
    const QByteArray imageHeader = section(kImageSection);
    qsizetype imageAt = -1;
    // Settings lines are skipped without being interpreted, but their bytes still count in the
    // checksum.
    for (; i < lines.size(); ++i) {
        if (lines[i].toUpper() == imageHeader) {
            imageAt = i;
            break;
        }
    }
    if (imageAt < 0)
        return refuse(QStringLiteral("it has no [EEPROM] section"));
    QByteArray image;
    i = imageAt + 1;
    for (int row = 0; row < kRows; ++row, ++i) {
        const int address = row * kImageLineBytes;
        if (i >= lines.size())
            return refuse(
                QStringLiteral("row %1 is missing").arg(QLatin1String(rowLabel(address))));
        const QString problem = rowProblem(lines[i], address);
        if (!problem.isEmpty())
            return refuse(problem);
        // rowProblem has ensured 32 digits, so each pass adds exactly 16 bytes and leaves i on the
        // line after the row.
        image += QByteArray::fromHex(lines[i].mid(lines[i].indexOf('=') + 1));
    }
    if (i >= lines.size())
        return refuse(QStringLiteral("it has no checksum line"));
    // Only the reason differs here, the file is refused either way: a further 016= comes twice,
    // 512= is an extra row.
    if (!lines[i].startsWith(kChecksumKey)) {
        const qsizetype eq = lines[i].indexOf('=');
        bool numbered = false;
        const int given = eq > 0 ? lines[i].left(eq).toInt(&numbered) : -1;
        if (numbered && given >= 0 && given < RegisterMap::kEepromSize)
            return refuse(
                QStringLiteral("row %1 comes twice").arg(QLatin1String(lines[i].left(eq))));
        if (numbered)
            return refuse(QStringLiteral("an extra row %1 after row 496")
                              .arg(QString::fromLatin1(encodeValue(lines[i].left(eq)))));
        if (lines[i].startsWith('['))
            return refuse(
                QStringLiteral("a section at line %1 where the checksum belongs").arg(i + 1));
        return refuse(QStringLiteral("line %1 is not the checksum line").arg(i + 1));
    }
    const QByteArray sum = lines[i].mid(qstrlen(kChecksumKey)).toUpper();
    if (sum.size() != kChecksumDigits)
        return refuse(
            QStringLiteral("the checksum line is not %1 hex digits").arg(kChecksumDigits));
    if (i + 1 != lines.size())
        return refuse(QStringLiteral("text follows the checksum line (line %1)").arg(i + 2));
    if (checksumOf(text.left(split.starts[i])) != sum)
        return refuse(
            QStringLiteral("the checksum does not match: the file was changed or damaged"));
    out.image = image;
    out.checked = true;
    return out;
}

// Compares the opening bytes exactly, so head must hold at least 17 bytes for the Backup form and
// 22 for the ProductName form; a shorter one gives false.
bool writtenByProgram(const QByteArray& head) {
    const QByteArray start = section(kReaderSection) + kLineEnd;
    return head.startsWith(start + "Backup=") || head.startsWith(start + "ProductName=");
}

// Takes only lines whose CR is present, so a value cut off by the end of head is not mistaken for
// a whole one. A head ending inside the Port line still gives the time before it.
Header headerFromHead(const QByteArray& head) {
    Header header;
    if (!writtenByProgram(head))
        return header;
    QByteArray format;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r'))
            break; // the head ends inside this line
        line.chop(1);
        if (line.startsWith('['))
            break;
        readHeaderLine(line, header, format);
    }
    return header;
}

QDateTime takenFromHead(const QByteArray& head) {
    return headerFromHead(head).taken;
}
} // namespace ReaderBackup
