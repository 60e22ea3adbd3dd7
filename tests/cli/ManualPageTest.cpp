// The manual page keeps up with the program: every command and option the program offers in
// its usage text has its place in tkl482ctl(1).
#include "CtlProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using tkl482::test::CtlHome;

namespace {

struct Offered {
    QStringList commands;
    QStringList options;
};

// The commands and options of the usage text: "  name ..." lines under "Commands:" and every
// -x / --name spelling of the lines under "Options:".
Offered offeredByUsage(const QByteArray& usage) {
    Offered offered;
    enum { None, Commands, Options } section = None;
    const QRegularExpression commandLine(QStringLiteral("^  ([a-z][a-z-]*)\\b"));
    const QRegularExpression optionName(QStringLiteral("(?:^|[ ,])(--?[a-z][a-z-]*)"));
    for (const QString& line : QString::fromUtf8(usage).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            section = line == QLatin1String("Commands:")  ? Commands
                      : line == QLatin1String("Options:") ? Options
                                                          : None;
        else if (section == Commands) {
            if (const auto m = commandLine.match(line); m.hasMatch())
                offered.commands << m.captured(1);
        } else if (section == Options && line.startsWith(QLatin1String("  -"))) {
            // Only the option column: the explanation starts after two blanks.
            const QString column = line.mid(2).section(QStringLiteral("  "), 0, 0);
            for (auto it = optionName.globalMatch(column); it.hasNext();)
                offered.options << it.next().captured(1);
        }
    }
    return offered;
}

// The page's text as man shows it: the roff minus and font changes undone, request lines kept.
QString manualPage() {
    QFile f(QStringLiteral(TKL482CTL_MANUAL_PAGE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    return text;
}

} // namespace

TEST(ManualPageTest, EveryCommandAndOptionOfTheProgramIsInItsManualPage) {
    const CtlHome home;
    const auto help = home.ctl({"--help"}, {});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    const Offered offered = offeredByUsage(help.out);
    // The usage text read as meant: a reader of the test sees what was found.
    ASSERT_TRUE(offered.commands.contains("station")) << offered.commands.join(' ').toStdString();
    ASSERT_TRUE(offered.options.contains("--output")) << offered.options.join(' ').toStdString();
    ASSERT_TRUE(offered.options.contains("-o"));

    const QString page = manualPage();
    ASSERT_FALSE(page.isEmpty()) << "cannot read " TKL482CTL_MANUAL_PAGE;
    for (const QString& command : offered.commands) {
        // A command has an entry of its own: a tagged paragraph that starts with its name.
        const QRegularExpression entry(
            QStringLiteral("^\\.TP\\n\\.BI? \"?%1\\b").arg(QRegularExpression::escape(command)),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(entry.match(page).hasMatch()) << "command " << command.toStdString();
    }
    for (const QString& option : offered.options) {
        const QRegularExpression named(
            QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(option)));
        EXPECT_TRUE(named.match(page).hasMatch()) << "option " << option.toStdString();
    }
}
