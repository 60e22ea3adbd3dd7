// A settings file or backup given as a path, as standard input, through a FIFO or as /dev/fd/N:
// each command reads it once, and what it writes, compares and records is those bytes.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <gtest/gtest.h>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;
using tkl482::test::SimProcess;

namespace {

class InputKindTest : public ::testing::Test, public CtlHome {
protected:
    QList<QJsonObject> records(const QString& path) const {
        QList<QJsonObject> list;
        for (const QByteArray& line : contents(path).split('\n')) {
            if (!line.isEmpty())
                list.append(QJsonDocument::fromJson(line).object());
        }
        return list;
    }
};

// How the file reaches the program: the word standing for it and the shell around the command.
struct Kind {
    const char* name;
    const char* argument; // stands for the file on the command line
    const char* before;   // shell run first ($F is the file)
    const char* redirect; // after the command
};
const Kind kKinds[] = {
    {"path", "\"$F\"", "", ""},
    {"standard input", "-", "", " <\"$F\""},
    {"FIFO", "\"$D/fifo\"", "rm -f \"$D/fifo\"; mkfifo \"$D/fifo\"; cat \"$F\" >\"$D/fifo\" & ",
     ""},
    {"/dev/fd", "/dev/fd/3", "", " 3<\"$F\""},
};

struct Command {
    const char* name;
    // The command with FILE where the file goes; the station runs until its first record line.
    const char* line;
    bool records;
    int exitCode;
};
const Command kCommands[] = {
    {"write", "write FILE --port COM1 --record \"$R\"", true, 0},
    {"restore", "restore FILE --port COM1 --record \"$R\" --station bench2", true, 0},
    {"diff", "diff FILE --port COM1", false, 0},
    {"station", "station FILE --record \"$R\" --station bench2", true, 0},
};

TEST_F(InputKindTest, EveryCommandReadsTheFileOnceWhateverItIs) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    const QString settings = factoryWith("rollout.txt", "Language=255", "Language=2");
    const QString sha256 = QString::fromLatin1(
        QCryptographicHash::hash(contents(settings), QCryptographicHash::Sha256).toHex());
    int run = 0;
    for (const Command& command : kCommands) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(command.name) + " from " + kind.name);
            // The reader holds something else before each write, so that the write shows.
            if (QByteArray(command.name) != "diff") {
                ASSERT_TRUE(sim.ok("set 210 FF"));
            }
            const QString record = file(QStringLiteral("record%1.jsonl").arg(++run));
            QString line = QString::fromLatin1(command.line);
            line.replace("FILE", QString::fromLatin1(kind.argument));
            QString script =
                QStringLiteral("F='%1'; D='%2'; R='%3'; ").arg(settings, path(), record) +
                QString::fromLatin1(kind.before);
            if (QByteArray(command.name) == "station") {
                // Until the reader's line is recorded, then stopped as a station is.
                script += "\"$0\" " + line + " -q" + QString::fromLatin1(kind.redirect) +
                          " & pid=$!; n=0; while [ ! -s \"$R\" ] && [ $n -lt 600 ]; do "
                          "sleep 0.1; n=$((n+1)); done; kill -TERM $pid; wait $pid";
            } else {
                script += "exec \"$0\" " + line + " -q" + QString::fromLatin1(kind.redirect);
            }
            const CtlResult r = shell(script, ports);
            EXPECT_EQ(r.exitCode, command.exitCode) << r.err.constData();
            EXPECT_EQ(sim.ok("get 210"), QString("02"));
            if (!command.records)
                continue;
            const QList<QJsonObject> lines = records(record);
            ASSERT_EQ(lines.size(), 1) << contents(record).constData();
            EXPECT_TRUE(lines[0]["ok"].toBool()) << contents(record).constData();
            EXPECT_EQ(lines[0]["sha256"].toString(), sha256);
            EXPECT_EQ(lines[0]["host"].toString(), QSysInfo::machineHostName());
            const bool named = QByteArray(command.line).contains("--station");
            EXPECT_EQ(lines[0]["station"].toString(),
                      named ? QString("bench2") : QSysInfo::machineHostName());
        }
    }
}

} // namespace
