// The window's header says in which file each of its routines lives: every routine declared
// under a "(frmMainX.cpp)" heading is defined in that file, and every routine a frmMain file
// defines is declared under that file's heading.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

namespace {
QString readAll(const QString& path) {
    QFile file(path);
    // An unreadable file reads as empty text: the header is checked for that, and a source file's
    // routines then fail as not defined.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Routine name -> the file its heading names, from the header.
QHash<QString, QString> headerMap(const QString& header) {
    static const QRegularExpression heading(QStringLiteral("\\((frmMain\\w*\\.cpp)"));
    // Takes only indented declarations whose closing parenthesis and semicolon come before any
    // brace, so a routine with an inline body is left out.
    static const QRegularExpression declared(
        QStringLiteral("^\\s+(?:[\\w:<>,&*\\s]*[\\s&*])?(~?\\w+)\\([^;{]*\\)[^;{]*;"));
    QHash<QString, QString> map;
    QString current;
    for (const QString& line : header.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // A heading holds until a blank line or a line ending in a colon, such as "public:". This
        // is tested before comments, so a comment ending in a colon also ends the group.
        if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char(':'))) {
            current.clear();
            continue;
        }
        if (trimmed.startsWith(QStringLiteral("//"))) {
            const QRegularExpressionMatch m = heading.match(trimmed);
            if (m.hasMatch())
                current = m.captured(1);
            continue;
        }
        const QRegularExpressionMatch m = declared.match(line);
        // Overloads share one entry, since only the name is kept.
        if (m.hasMatch() && !current.isEmpty())
            map.insert(m.captured(1), current);
    }
    return map;
}
} // namespace

class frmMainFileMapTest : public QObject {
    Q_OBJECT

private slots:
    void everyRoutineIsWhereTheHeaderSays() {
        const QDir src(QStringLiteral(TKL482_APP_SOURCE_DIR));
        const QString header = readAll(src.filePath(QStringLiteral("frmMain.h")));
        QVERIFY(!header.isEmpty());
        const QHash<QString, QString> map = headerMap(header);
        // Guards against a header pattern that has stopped matching, which would leave little to
        // compare.
        QVERIFY(map.size() > 40);

        // The return type is optional, so constructors and destructors match too. It may span line
        // breaks, and a match cannot start on an indented line or a "//" line.
        static const QRegularExpression defined(
            QStringLiteral("^(?:[^\\s/(][^(]*[\\s&*])?frmMain::(~?\\w+)\\("),
            QRegularExpression::MultilineOption);
        QHash<QString, QString> definedIn;
        for (const QString& name : src.entryList({QStringLiteral("frmMain*.cpp")}, QDir::Files)) {
            const QString text = readAll(src.filePath(name));
            auto it = defined.globalMatch(text);
            while (it.hasNext()) {
                const QString routine = it.next().captured(1);
                definedIn.insert(routine, name);
                // Checked on each definition, so a name defined in two files fails for one of
                // them.
                QVERIFY2(map.contains(routine),
                         qPrintable(routine + " in " + name + " is under no file heading"));
                QVERIFY2(map.value(routine) == name,
                         qPrintable(routine + " is in " + name + ", the header says " +
                                    map.value(routine)));
            }
        }
        // The other direction: a declared routine found in no file yields an empty name, which
        // never equals a heading's file.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            QVERIFY2(definedIn.value(it.key()) == it.value(),
                     qPrintable(it.key() + " is not defined in " + it.value()));
    }
};

QTEST_GUILESS_MAIN(frmMainFileMapTest)
#include "frmMainFileMapTest.moc"
