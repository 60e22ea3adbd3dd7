#include "config/files/ReaderBackup.h"

#include "config/files/BackupFolder.h"
#include "config/files/ExclusiveFile.h"
#include "config/files/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <atomic>

namespace ReaderBackup {
namespace {
constexpr char kTimeFormat[] = "yyyyMMdd'T'HHmmsszzz'Z'";
constexpr int kMaxSerialChars = 32;
// Enough of a file to read its header.
constexpr qint64 kHeadBytes = 1024;

// One counter for the whole process: two backups in one millisecond never start from the
// same name.
std::atomic<int> s_counter{1};

QString plain(const QByteArray& value, const char* empty) {
    QString out;
    for (const char c : value.left(kMaxSerialChars)) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.';
        out += ok ? QChar::fromLatin1(c) : QChar(u'_');
    }
    // A name of dots alone would be a folder name.
    if (out.isEmpty() || out.count(u'.') == out.size())
        out = QLatin1String(empty);
    return out;
}

// The stamp in a name, for a backup whose header names no time (an older version's).
QDateTime stampOf(const QString& name) {
    static const QRegularExpression re(QStringLiteral("_(\\d{8}T\\d{9})Z"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return {};
    QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    t.setTimeZone(QTimeZone::utc());
    return t;
}

QByteArray headOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kHeadBytes);
}

struct Found {
    QString path;
    Header header;
    QDateTime time;
};

// The backups of dir the programs wrote (by their first lines), newest first. Symbolic links
// are not followed.
QList<Found> backupsIn(const QString& dir) {
    QList<Found> found;
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.ini")},
                                                  QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = QDir(dir).filePath(name);
        const QByteArray head = headOf(path);
        if (!writtenByProgram(head))
            continue;
        Found f{path, headerFromHead(head), {}};
        f.time = f.header.taken.isValid() ? f.header.taken : stampOf(name);
        if (!f.time.isValid())
            f.time = QFileInfo(path).lastModified().toUTC();
        found.append(f);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return found;
}
} // namespace

QString folder() {
    return BackupFolder::describe();
}

QString fileName(const QByteArray& romSN, const QByteArray& port, const QDateTime& when,
                 int counter) {
    return plain(romSN, "unknown") + u'_' + when.toUTC().toString(QLatin1String(kTimeFormat)) +
           u'_' + plain(port, "port") + u'_' + QString::number(counter) + QStringLiteral(".ini");
}

QString save(const QString& dir, const Header& given, const ReaderConfig& cfg,
             const QByteArray& image, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    Header header = given;
    if (!header.taken.isValid())
        header.taken = QDateTime::currentDateTimeUtc();
    const QByteArray text = fileText(header, cfg, image);
    if (text.isEmpty())
        return fail(QStringLiteral("the reader's EEPROM could not be read whole"));
    QString problem;
    QString target = dir;
    QString checkedFrom = dir;
    if (target.isEmpty()) {
        target = BackupFolder::path(&problem);
        if (target.isEmpty())
            return fail(problem);
        checkedFrom = BackupFolder::programsPart(target);
    }
    if (!BackupFolder::prepare(target, checkedFrom, &problem))
        return fail(problem);
    const int first = s_counter.fetch_add(1);
    const QString path = createFileExclusively(
        target, [&](int n) { return fileName(header.romSN, header.port, header.taken, first + n); },
        text, &problem);
    if (path.isEmpty())
        return fail(problem);
    prune(target);
    return path;
}

void prune(const QString& dir, const QDateTime& now) {
    // Cheap while there are no more files than are kept anyway.
    if (QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::NoSymLinks).size() <=
        kKeptNewest)
        return;
    const QDateTime oldest = now.addDays(-kKeptDays);
    const QList<Found> found = backupsIn(dir);
    for (qsizetype i = kKeptNewest; i < found.size(); ++i) {
        if (found[i].time < oldest)
            QFile::remove(found[i].path);
    }
}

QList<Listed> list(const QString& dir) {
    QList<Listed> out;
    for (const Found& f : backupsIn(dir))
        out.append({f.path, f.header});
    return out;
}

FileRead readFile(const QString& path) {
    FileRead out;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        out.why = QFileInfo::exists(path) ? QStringLiteral("not a regular file")
                                          : QStringLiteral("no such file");
        return out;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        out.why = file.errorString();
        return out;
    }
    out.text = file.read(kMaxInfoFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        out.why = file.errorString();
        return out;
    }
    if (out.text.size() > kMaxInfoFileSize) {
        out.why = QStringLiteral("not a file of at most 1 MiB");
        return out;
    }
    return fromText(out.text);
}

FileRead fromText(const QByteArray& text) {
    FileRead out;
    out.text = text;
    out.readable = true;
    out.isBackup = isBackupText(out.text);
    if (out.isBackup)
        out.parsed = parse(out.text);
    return out;
}
} // namespace ReaderBackup
