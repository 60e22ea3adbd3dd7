// The line itself: speeds, power-ups, unplugging, pacing and stalls.
#include "RawPort.h"
#include "SimProcess.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using tkl482::test::SimProcess;
using Clock = std::chrono::steady_clock;

namespace {

// How long a test listens before it takes the line to be silent. The first test below pays it up
// to 24 times, six readers with four wrong speeds each, so a longer wait adds up quickly: at 300
// ms it comes to 7.2 s.
constexpr auto kSilence = 300ms;

// Gives the path of the link that leads to the device, not the directory that sim.dir() returns,
// as the std::string RawPort takes.
std::string dir(const SimProcess& sim) {
    return sim.linkPath().toStdString();
}

// Starts one reader per row and tries all five speeds on it. The last row passes no --baud at all,
// and the reader must then answer at 19200.
TEST(SimLine, AnswersOnlyAtThePowerUpSpeed) {
    struct Row {
        const char* baudOption; // empty: erased register
        int speed;
    };
    const Row table[] = {{"2400", 2400},   {"4800", 4800},   {"9600", 9600},
                         {"14400", 14400}, {"19200", 19200}, {nullptr, 19200}};
    const int all[] = {2400, 4800, 9600, 14400, 19200};
    for (const auto& row : table) {
        SimProcess sim(row.baudOption ? QStringList{"--baud", row.baudOption} : QStringList{});
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        RawPort port(dir(sim), row.speed);
        ASSERT_TRUE(port.isOpen());
        // The port stays open while its speed changes, so the same running reader is asked at each
        // speed, and a wrong one must not move it from its own.
        for (const int speed : all) {
            ASSERT_TRUE(port.setSpeed(speed));
            // A silence is waited for less long than an answer, which comes at once.
            const bool answers = speed == row.speed;
            // A wrong speed must give nothing at all: even a garbled byte would differ from the
            // empty string.
            EXPECT_EQ(port.ask("D", answers ? 2000ms : kSilence),
                      answers ? framed("A,TKL-482,00") : "")
                << "reader at " << row.speed << ", line at " << speed;
        }
    }
}

// Register D1 holds the speed code. Writing 04 is acknowledged at once, but the line stays at 9600
// until power-cycle, whose answer names the speed now in force, 2400.
TEST(SimLine, NewSpeedCountsFromTheNextPowerUp) {
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(dir(sim), 9600);
    EXPECT_EQ(port.ask(withChecksum("CD1,04")), framed("A"));
    EXPECT_EQ(port.ask("V"), framed("A,ROM-T1253,V1.01R5")) << "still 9600 until the power-up";

    EXPECT_EQ(sim.ok("power-cycle"), QString("2400"));
    // The port is still at 9600 here while the reader has moved to 2400, so the silence shows that
    // the old speed is really gone.
    EXPECT_EQ(port.ask("V", kSilence), "");
    ASSERT_TRUE(port.setSpeed(2400));
    EXPECT_EQ(port.ask("BD1"), framed(withChecksum("A04")));
}

// The store is declared before both simulators and so outlives them, which keeps the EEPROM file
// in place from one run to the next.
TEST(SimLine, RestartKeepsTheEepromAndPowersUpAtItsSpeed) {
    QTemporaryDir store;
    const QString eeprom = store.filePath("eeprom.bin");
    {
        // The inner block ends the first process before the second one opens the same file. The
        // port is declared after the simulator and is therefore closed before it.
        SimProcess sim({"--eeprom", eeprom, "--baud", "4800"});
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        RawPort port(dir(sim), 4800);
        EXPECT_EQ(port.ask(withChecksum("CD1,07")), framed("A"));
        // 01FF is 511, the last cell of the EEPROM, so the whole address range has to survive the
        // restart.
        EXPECT_EQ(port.ask(withChecksum("C01FF,5A")), framed("A"));
    }
    // No --baud this time: the speed can come only from the stored D1, where code 07 stands for
    // 14400.
    SimProcess sim({"--eeprom", eeprom});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(dir(sim), 14400);
    // The checksum is the low byte of the sum: 'A' 65, '0' 48 and '7' 55 make 168, which is A8.
    EXPECT_EQ(port.ask("BD1"), framed("A07A8"));
    EXPECT_EQ(port.ask("B01FF"), framed(withChecksum("A5A")));
}

TEST(SimLine, UnplugHangsUpAndPlugComesBackAtTheSameLink) {
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    const QString first = sim.devicePath();
    EXPECT_EQ(QFileInfo(sim.linkPath()).symLinkTarget(), first);
    // Opened before the unplug, because only a port that is already open can see the line hang up.
    RawPort port(dir(sim), 9600);

    ASSERT_TRUE(sim.ok("unplug"));
    EXPECT_TRUE(port.hangsUp(2000ms));
    EXPECT_FALSE(QFileInfo(sim.linkPath()).isSymLink());
    // While unplugged there is no device, and the simulator refuses to name a path although it
    // still runs and listens on its control socket.
    EXPECT_FALSE(sim.ok("path"));

    // The answer to plug is the new device path. It may differ from the first one, so the link is
    // compared with this answer; what stays the same for a program is the link.
    const auto second = sim.ok("plug");
    ASSERT_TRUE(second);
    EXPECT_EQ(QFileInfo(sim.linkPath()).symLinkTarget(), *second);
    // The first port has been hung up, so the link is opened afresh.
    RawPort again(dir(sim), 9600);
    EXPECT_EQ(again.ask("D"), framed("A,TKL-482,00"));
}

// The temporary directory belongs to the SimProcess object and still exists after stop(), so the
// link and the socket can be missing only because the simulator removed them. stop() is true only
// for an exit with code 0.
TEST(SimLine, StopRemovesLinkAndControlSocket) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(QFileInfo(sim.linkPath()).isSymLink());
    EXPECT_TRUE(sim.stop());
    EXPECT_FALSE(QFileInfo(sim.linkPath()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(sim.dir() + "/control"));
}

TEST(SimLine, ControlSocketIsTheOwnersAlone) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    // The word struct is needed: the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat((sim.dir() + "/control").toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask 077 keeps the bits of group and others: 0600 leaves 0, while 0660 would leave 060
    // and fail.
    EXPECT_EQ(info.st_mode & 077, 0u) << "group and others must not reach the control socket";
}

// A refusal shows as a start() that fails because the process ends without printing a device path.
// Its message goes to standard error, and errorText() brings that back from the log file.
TEST(SimLine, RefusesBadOptions) {
    for (const QStringList& arguments :
         {QStringList{"--baud", "1200"}, QStringList{"--bogus"}, QStringList{"--card", "1"}}) {
        SimProcess sim;
        EXPECT_FALSE(sim.start(arguments)) << arguments.join(' ').toStdString();
        EXPECT_TRUE(sim.errorText().contains("tkl482-sim: ")) << "the reason reaches the test";
    }
}

// Lower bounds only: a loaded machine makes everything slower, never faster.
TEST(SimLine, PacedDumpTakesTheWireTime) {
    SimProcess sim({"--baud", "9600", "--pace"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(dir(sim), 9600);
    const auto start = Clock::now();
    // The clock is read before the request goes out, so the measured time can only be longer than
    // the dump itself. At ten bits a byte, 512 bytes are 5120 bits, or 533 ms at 9600; the bound
    // of 450 ms leaves some slack.
    port.send("\x02Y\r");
    EXPECT_EQ(port.receive(512, 10s).size(), 512u);
    EXPECT_GE(Clock::now() - start, 450ms) << "512 bytes at 9600 bit/s take 533 ms";
}

// A write of 400 ms must hold back its own acknowledgement, and a command sent during it must be
// answered afterwards, not lost.
TEST(SimLine, WriteTimeDelaysTheAcknowledgement) {
    SimProcess sim({"--baud", "9600", "--write-ms", "400"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(dir(sim), 9600);
    const auto start = Clock::now();
    // The second command waits in the reader's buffer until the write is done.
    port.send(framed(withChecksum("CD0,01")) + framed("D"));
    EXPECT_EQ(port.receive(), framed("A"));
    EXPECT_GE(Clock::now() - start, 350ms);
    EXPECT_EQ(port.receive(), framed("A,TKL-482,00"));
}

TEST(SimLine, StalledDumpPausesAndThenCompletes) {
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    // Arms a pause of 800 ms after the first 100 bytes of a dump.
    ASSERT_TRUE(sim.ok("dump-stall 1 800 100"));
    RawPort port(dir(sim), 9600);
    port.send("\x02Y\r");
    EXPECT_EQ(port.receive(100).size(), 100u);
    // The clock starts only once the 100 bytes have been read, when part of the pause may already
    // be over; hence 600 ms and not 800.
    const auto pauseStart = Clock::now();
    EXPECT_EQ(port.receive(1, 10s).size(), 1u);
    EXPECT_GE(Clock::now() - pauseStart, 600ms);
    // 100, 1 and 411 bytes make up the full 512, so the pause has cost no byte.
    EXPECT_EQ(port.receive(411, 10s).size(), 411u);
}

// A busy reader takes its commands one at a time: what is sent meanwhile is answered in turn,
// each answer its own command's and a full turn after the one before.
TEST(SimLine, ABusyReaderAnswersInTurn) {
    SimProcess sim({"--baud", "9600", "--busy-ms", "300"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(dir(sim), 9600);
    const auto start = Clock::now();
    // Both commands leave in one write, so the second arrives while the reader is busy with the
    // first.
    port.send(framed("V") + framed("D"));
    EXPECT_EQ(port.receive(), framed("A,ROM-T1253,V1.01R5"));
    EXPECT_GE(Clock::now() - start, 250ms);
    EXPECT_EQ(port.receive(), framed("A,TKL-482,00"));
    // Counted from the same start as the first answer: two turns of 300 ms are 600 ms, less 50 ms
    // of slack.
    EXPECT_GE(Clock::now() - start, 550ms);
}

// One slow answer, after a given number of quick ones; the commands behind it wait their turn.
TEST(SimLine, OneSlowReplyDelaysOnlyItsTurn) {
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    // 500 ms for one answer, after one quick one. The first V is therefore quick, the D after it
    // is slow, and all later answers are quick again.
    ASSERT_TRUE(sim.ok("slow-reply 500 1"));
    RawPort port(dir(sim), 9600);
    auto start = Clock::now();
    EXPECT_EQ(port.ask("V"), framed("A,ROM-T1253,V1.01R5"));
    // An upper bound is needed to tell quick from slow; half of the 500 ms keeps the two well
    // apart.
    EXPECT_LT(Clock::now() - start, 250ms);
    start = Clock::now();
    port.send(framed("D") + framed("V"));
    EXPECT_EQ(port.receive(), framed("A,TKL-482,00"));
    EXPECT_GE(Clock::now() - start, 450ms);
    EXPECT_EQ(port.receive(), framed("A,ROM-T1253,V1.01R5"));
    start = Clock::now();
    EXPECT_EQ(port.ask("V"), framed("A,ROM-T1253,V1.01R5"));
    EXPECT_LT(Clock::now() - start, 250ms);
    // A count that is no number must be refused, not read as zero.
    EXPECT_FALSE(sim.ok("slow-reply 500 x").has_value());
}

// A slow answer, then a pause before the next: the commands behind them wait their turn and are
// answered one after the other.
TEST(SimLine, ASlowReplyCanBeFollowedByAPause) {
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    // The first answer is due after 300 ms and the next one 600 ms later, at 900 ms, which the
    // bounds below check with 50 ms of slack each.
    ASSERT_TRUE(sim.ok("slow-reply 300 0 600"));
    RawPort port(dir(sim), 9600);
    const auto start = Clock::now();
    port.send(framed("D") + framed("V") + framed("V"));
    EXPECT_EQ(port.receive(), framed("A,TKL-482,00"));
    EXPECT_GE(Clock::now() - start, 250ms);
    EXPECT_EQ(port.receive(), framed("A,ROM-T1253,V1.01R5"));
    EXPECT_GE(Clock::now() - start, 850ms);
    EXPECT_EQ(port.receive(), framed("A,ROM-T1253,V1.01R5"));
    EXPECT_FALSE(sim.ok("slow-reply 500 1 x").has_value());
}

// Noise flips one bit of a byte with the given probability, in both directions, the same way
// for the same seed; off, the line is clean again.
TEST(SimLine, NoiseFlipsBitsRepeatably) {
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(dir(sim), 9600);
    // Takes one dump under the given noise and turns the noise off again, so that each dump starts
    // from the same state. It uses EXPECT, since ASSERT returns without a value and cannot stand
    // in a function that returns a string.
    auto dumpWith = [&](const QString& noise) {
        EXPECT_TRUE(sim.ok(noise));
        port.send("\x02Y\r");
        const std::string image = port.receive(512, 5s);
        EXPECT_TRUE(sim.ok("noise off"));
        return image;
    };
    const std::string clean = dumpWith("noise off");
    ASSERT_EQ(clean.size(), 512u);
    // Every byte of the answer flipped (the request too: it must then be ignored or refused).
    EXPECT_TRUE(sim.ok("noise 1 3"));
    port.send("\x02Y\r");
    EXPECT_EQ(port.receive(512, 500ms).size(), 0u);
    // The request alone has three bytes, and with probability 1 each one is flipped and counted.
    EXPECT_GE(sim.ok("flips").value_or("0").toInt(), 3);
    EXPECT_TRUE(sim.ok("noise off"));

    // Both dumps give the same seed, 7, so the noise must start over with each command for the two
    // images to be equal.
    const std::string a = dumpWith("noise 1/50 7");
    const std::string b = dumpWith("noise 1/50 7");
    // Noise may also hit the request, so a full image has to be made sure of before the bytes are
    // compared by index below.
    ASSERT_EQ(a.size(), 512u);
    EXPECT_NE(a, clean);
    EXPECT_EQ(a, b);
    int differing = 0;
    for (std::size_t i = 0; i < clean.size(); ++i)
        differing += a[i] != clean[i] ? 1 : 0;
    // With 1 in 50, about 10 of the 512 bytes should differ; the bounds are wide enough for any
    // reasonable generator.
    EXPECT_GT(differing, 2);
    EXPECT_LT(differing, 40);
    EXPECT_EQ(dumpWith("noise off"), clean);
    // A probability above 1 and a denominator of zero are refused.
    EXPECT_FALSE(sim.ok("noise 2").has_value());
    EXPECT_FALSE(sim.ok("noise 1/0").has_value());
}

} // namespace
