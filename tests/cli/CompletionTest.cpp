// The bash completion offers each command the options it takes, and the program takes each
// option it offers.
#include "CtlProcess.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;

namespace {

TEST(CompletionTest, OffersWhatEachCommandTakes) {
    if (!QFileInfo::exists("/bin/bash"))
        GTEST_SKIP() << "no bash";
    CtlHome home;
    const CtlResult script = home.ctl({"--bash-completion"}, "");
    ASSERT_EQ(script.exitCode, 0);
    QFile f(home.file("completion.bash"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.out);
    f.close();

    // What completion offers after "tkl482ctl WORDS... CUR".
    auto offered = [&](const QStringList& words, const QString& cur) {
        const QString line = "source completion.bash; COMP_WORDS=(tkl482ctl " + words.join(' ') +
                             " '" + cur + "'); COMP_CWORD=" + QString::number(words.size() + 1) +
                             "; _tkl482ctl; printf '%s\\n' \"${COMPREPLY[@]}\"";
        const CtlResult r = home.run("/bin/bash", {"-c", line}, "");
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    };
    EXPECT_EQ(offered({}, "st"), QStringList{"station"});
    EXPECT_TRUE(offered({"scan"}, "--").contains("--port"));
    EXPECT_FALSE(offered({"card"}, "--").contains("--all"));
    // Every command is known, and a file name with a blank in it is one name.
    QFile blank(home.file("roll out.txt"));
    ASSERT_TRUE(blank.open(QIODevice::WriteOnly));
    blank.close();
    for (const char* command : {"write", "restore", "diff", "station"})
        EXPECT_EQ(offered({command}, "roll"), QStringList{"roll out.txt"}) << command;
    EXPECT_EQ(offered({"write", "x", "--record"}, "roll"), QStringList{"roll out.txt"});
    EXPECT_FALSE(offered({"station"}, "--").contains("--port"));
    EXPECT_TRUE(offered({"station"}, "--").contains("--record"));

    // Each option offered to a command is one the command takes: at worst it lacks its value
    // or a reader, never "does not apply".
    for (const char* command :
         {"scan", "dump", "read", "write", "default", "card", "diff", "station"}) {
        const QStringList options = offered({QString(command)}, "-");
        EXPECT_TRUE(options.contains("--quiet")) << command;
        for (const QString& option : options) {
            const CtlResult r = home.ctl({QString(command), option}, "");
            EXPECT_FALSE(r.err.contains("does not apply") || r.err.contains("goes with"))
                << command << ' ' << option.toStdString() << ": " << r.err.constData();
        }
    }
}

} // namespace
