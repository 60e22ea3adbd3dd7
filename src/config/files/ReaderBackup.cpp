/*
 * Builds a backup text without a checksum, stores it under a name made of serial and time, and
 * keeps the number of stored files down. save drives the writing side: text, folder, free name,
 * write, then prune. imageFromText and serialFromText go the other way and take the image or the
 * serial out of such a text. The file names carry the order of the backups, so fileName, save and
 * prune have to agree on their form.
 */
#include "config/files/ReaderBackup.h"

#include "config/files/AtomicFile.h"
#include "config/files/SettingsFile.h"
#include "config/model/RegisterMap.h"
#include "config/model/StringTableLine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

namespace ReaderBackup {
namespace {
// Fixed width and largest unit first, so comparing stamps as text compares them by time.
constexpr char kTimeFormat[] = "yyyyMMdd'T'HHmmsszzz'Z'";
constexpr char kSuffix[] = ".ini";
constexpr int kMaxSerialChars = 32;

// Names this module writes: serial, '_', time stamp, an optional "-N" for two in one
// millisecond. The stamp (with N) orders them.
const QRegularExpression& backupName() {
    // The greedy start runs to the last underscore that a stamp follows, so a serial may hold
    // underscores itself. Group 1 is the stamp, group 2 the N, empty when there is none.
    static const QRegularExpression re(QStringLiteral("^.*_(\\d{8}T\\d{9}Z)(?:-(\\d+))?\\.ini$"));
    return re;
}

// Works byte by byte on the first 32 bytes: AB/12 becomes AB_12. Different serials can end up with
// the same text, so it is fit for a file name but not for telling readers apart.
QString safeSerial(const QByteArray& romSN) {
    QString out;
    for (const char c : romSN.left(kMaxSerialChars)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        out += plain ? QChar::fromLatin1(c) : QChar(u'_');
    }
    // A name of dots alone would be a folder name.
    if (out.isEmpty() || out.count(u'.') == out.size())
        out = QStringLiteral("unknown");
    return out;
}
} // namespace

QString folder() {
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%: the backups stay on this machine, out of a roaming profile.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TKL482/backups");
#endif
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as XDG base directories are absolute.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tkl482/backups");
}

// A reader's answer on one line of its own: control bytes would end it early.
QByteArray oneLine(const QByteArray& value) {
    // Replaces byte for byte, so the length stays the same. Without the unsigned cast, bytes from
    // 0x80 up would be negative where char is signed and be replaced too.
    QByteArray out = value;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return out;
}

// Each of the three parts is left out when its data is lacking, so the result can be settings
// alone, an image alone or empty. save takes an empty text to mean that nothing was read.
QByteArray fileText(const ReaderConfig& cfg, const QByteArray& image) {
    QByteArray text;
    if (!cfg.ROMSN.isEmpty() || !cfg.ProductName.isEmpty())
        text += QByteArray("[") + kReaderSection + "]\r\nProductName=" + oneLine(cfg.ProductName) +
                "\r\nROMSN=" + oneLine(cfg.ROMSN) + "\r\nROMVersion=" + oneLine(cfg.ROMVersion) +
                "\r\n";
    if (cfg.Valid) {
        const auto lines = StringTable::LinesFromConfig(cfg);
        if (InfoFileTextProblem(lines).isEmpty())
            text += InfoFileText(cfg, lines, true);
    }
    if (image.size() != RegisterMap::kEepromSize)
        return text;
    text += QByteArray("[") + kImageSection + "]\r\n";
    for (int a = 0; a < image.size(); a += kImageLineBytes)
        text += QByteArray::number(a).rightJustified(3, '0') + '=' +
                image.mid(a, kImageLineBytes).toHex().toUpper() + "\r\n";
    return text;
}

// Rows may come in any order and length, as long as together they give each byte exactly once:
// 016=0A0B sets bytes 16 and 17. Blank lines and lines starting with ';' are passed over; other
// sections are ignored.
std::optional<QByteArray> imageFromText(const QByteArray& text) {
    QByteArray image(RegisterMap::kEepromSize, '\0');
    QList<bool> seen(RegisterMap::kEepromSize, false);
    bool inImage = false;
    bool found = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            // Any other header ends the image section; a second [EEPROM] header resumes it.
            inImage = line.mid(1, line.size() - 2).trimmed().toUpper() == kImageSection &&
                      line.endsWith(']');
            found = found || inImage;
            continue;
        }
        if (!inImage)
            continue;
        const qsizetype eq = line.indexOf('=');
        bool ok = false;
        const int address = eq > 0 ? line.left(eq).trimmed().toInt(&ok) : -1;
        const QByteArray hex = line.mid(eq + 1).trimmed();
        if (!ok || address < 0 || hex.isEmpty() || hex.size() % 2 != 0)
            return std::nullopt;
        const auto fromHex = QByteArray::fromHex(hex);
        if (fromHex.size() * 2 != hex.size() || address + fromHex.size() > image.size())
            return std::nullopt; // not hex digits throughout, or past the end
        for (qsizetype i = 0; i < fromHex.size(); ++i) {
            // A byte given twice is refused even when both values agree.
            if (seen[address + i])
                return std::nullopt;
            seen[address + i] = true;
            image[address + i] = fromHex[i];
        }
    }
    // The image starts out zero-filled, so a gap has to be refused here or it would pass for real
    // zeros.
    if (!found || seen.contains(false))
        return std::nullopt;
    return image;
}

// Gives the first ROMSN of a [Reader] section, spelled exactly so, in the form oneLine left it;
// empty when there is none. Trimming takes the CR off the end, and 6 is the length of ROMSN=.
QByteArray serialFromText(const QByteArray& text) {
    const QByteArray header = QByteArray("[") + kReaderSection + ']';
    bool inReader = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            inReader = line == header;
        else if (inReader && line.startsWith("ROMSN="))
            return line.mid(6);
    }
    return {};
}

// ROM-T1253 at 06:40:12.345 UTC on 16 December 2026 gives ROM-T1253_20261216T064012345Z.ini.
QString fileName(const QByteArray& romSN, const QDateTime& when) {
    return safeSerial(romSN) + u'_' + when.toUTC().toString(QLatin1String(kTimeFormat)) +
           QLatin1String(kSuffix);
}

QString save(const QString& dir, const ReaderConfig& cfg, const QByteArray& image, QString* error,
             const QDateTime& when) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    const QByteArray text = fileText(cfg, image);
    if (text.isEmpty())
        return fail(QStringLiteral("nothing was read from the reader"));
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create the folder %1").arg(dir));
    // Owner-only: a reader's settings are the site's business.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString name = fileName(cfg.ROMSN, when);
    // The first file of a millisecond has no number, the second gets -2. chopped takes off the
    // four characters of .ini so that the number goes before it, where backupName looks for it.
    for (int n = 2; QFileInfo::exists(QDir(dir).filePath(name)); ++n)
        name = fileName(cfg.ROMSN, when).chopped(int(sizeof kSuffix) - 1) +
               QStringLiteral("-%1").arg(n) + QLatin1String(kSuffix);
    const QString path = QDir(dir).filePath(name);
    QString why;
    if (!writeFileAtomically(path, text, &why, true))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, why));
    // Comes after the write has succeeded, so a failed backup does not cost an old one.
    prune(dir);
    return path;
}

// Files whose names do not match backupName are neither counted nor removed. The limit holds for
// the folder as a whole, not for each serial.
void prune(const QString& dir, int keep) {
    struct Entry {
        QString stamp;
        int n;
        QString name;
    };
    QList<Entry> entries;
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QString& name : names) {
        const auto m = backupName().match(name);
        // A name without a number counts as 1, which puts it before the -2 of the same
        // millisecond.
        if (m.hasMatch())
            entries.append(
                {m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), name});
    }
    if (entries.size() <= keep)
        return;
    // Newest first. The number is compared as an int, since as text -10 would sort before -9; the
    // name only settles ties between serials.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.stamp, a.n, a.name) > std::tie(b.stamp, b.n, b.name);
    });
    // With keep at 20 and 23 entries, indexes 20 to 22 go, the three oldest.
    for (qsizetype i = keep; i < entries.size(); ++i)
        QFile::remove(QDir(dir).filePath(entries[i].name));
}
} // namespace ReaderBackup
