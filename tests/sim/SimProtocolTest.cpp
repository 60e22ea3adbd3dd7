// The reader's answers, frame by frame, as a program sees them on the line.
#include "RawPort.h"
#include "SimProcess.h"

#include <gtest/gtest.h>

using tkl482::test::SimProcess;

namespace {

// One question and its answer, both without STX and CR. A checksum belongs to the text, so a row
// has to include it where the reader wants or sends one.
struct Exchange {
    std::string sent;  // frame text
    std::string reply; // expected frame text
};

// Each test gets a fixture, and so a simulator, of its own: registers, faults and the write log
// never carry over from one test to the next.
class SimProtocol : public ::testing::Test {
protected:
    SimProtocol() : sim({"--baud", "9600"}) {}
    void SetUp() override {
        // The process is started in the constructor but checked here, because a fatal ASSERT
        // cannot be used in a constructor.
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        port = std::make_unique<RawPort>(sim.linkPath().toStdString(), 9600);
        ASSERT_TRUE(port->isOpen());
    }
    SimProcess sim;
    // A pointer, because the link can be opened only once the simulator is known to run. Declared
    // after sim, so the port closes before the process is stopped.
    std::unique_ptr<RawPort> port;
};

// Addresses are upper-case hex: 012C is 300, an erased cell that reads FF. Refusals of a B command
// carry a checksum, as N03 does with 78 + 48 + 51 = 177, B1; N01 comes without one.
TEST_F(SimProtocol, AnswersCommandsAsTheReaderDoes) {
    const Exchange table[] = {
        {"V", "A,ROM-T1253,V1.01R5"},
        {"D", "A,TKL-482,00"},
        {"D00", "A,TKL-482,00"},
        {"J", "AFF"},
        {"BD1", "A06A7"}, // 9600 is code 06
        {"B012C", withChecksum("AFF")},
        {"B0200", withChecksum("N03")}, // 512: beyond the EEPROM
        {"BD", withChecksum("N02")},
        {"Bd1", withChecksum("N02")},
        {"Q", "N01"},
        {"", "N01"},
        // A command with characters it does not take is another, unknown command.
        {"V56", "N01"},
        {"VXYZ", "N01"},
        {"J00", "N01"},
        // The loader is not modelled: refused, never a claimed switch.
        {"X", "N01"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(port->ask(row.sent), framed(row.reply)) << "sent " << row.sent;
    }
}

TEST_F(SimProtocol, IdentityCanBeChangedWhileRunning) {
    ASSERT_TRUE(sim.ok("rom-sn ROM-X9"));
    ASSERT_TRUE(sim.ok("rom-version V2.00R1"));
    // The value contains a space and a comma and must reach the answer whole.
    ASSERT_TRUE(sim.ok("product TKL-482 Plus,01"));
    EXPECT_EQ(port->ask("V"), framed("A,ROM-X9,V2.00R1"));
    EXPECT_EQ(port->ask("D"), framed("A,TKL-482 Plus,01"));
}

// The last two characters of a write are taken as its checksum. In "CD1,06" that is 06, while the
// rest, "CD1,", sums to 228, E4, so the reader says N04.
TEST_F(SimProtocol, WritesOnlyWithACorrectCommandChecksum) {
    const Exchange table[] = {
        {withChecksum("CD1,06"), "A"},
        {"CD1,064B", "N04"}, // 4A is right
        {"CD1,06", "N04"},   // no checksum: the value digits are taken for one
        {withChecksum("C0200,01"), "N03"},
        {withChecksum("CD1,6"), "N02"},
        {withChecksum("CD106"), "N02"},
        {withChecksum("C012C,41"), "A"},
        {withChecksum("CD9,00"), "A"},
    };
    // Pins the helper itself to a value written out by hand, as the table relies on it.
    ASSERT_EQ(withChecksum("CD1,06"), "CD1,064A");
    for (const auto& row : table) {
        EXPECT_EQ(port->ask(row.sent), framed(row.reply)) << "sent " << row.sent;
    }
    // D1 is 209, 012C is 300 and D9 is 217: only the three acknowledged writes are logged, in the
    // order they came.
    EXPECT_EQ(sim.writes(), (QList<int>{209, 300, 217}));
    EXPECT_EQ(sim.ok("get 300"), QString("41"));
    EXPECT_EQ(sim.ok("get 217"), QString("00"));
    EXPECT_EQ(port->ask("B012C"), framed(withChecksum("A41")));

    ASSERT_TRUE(sim.resetLog());
    EXPECT_TRUE(sim.writes().isEmpty());
}

TEST_F(SimProtocol, DumpSendsTheWholeEepromUnframed) {
    ASSERT_TRUE(sim.ok("set 0 0102030405"));
    ASSERT_TRUE(sim.ok("set 511 7E"));
    port->send("\x02Y\r");
    const std::string image = port->receive(512);
    ASSERT_EQ(image.size(), 512u);
    // The sixth byte was never set and is still FF.
    EXPECT_EQ(image.substr(0, 6), std::string("\x01\x02\x03\x04\x05\xFF"));
    // Cell 209 is register D1, where --baud 9600 has left code 06.
    EXPECT_EQ(image[209], '\x06');
    EXPECT_EQ(image[511], '\x7E');
    // Nothing follows the image.
    EXPECT_EQ(port->receive(1, std::chrono::milliseconds(200)), "");
}

TEST_F(SimProtocol, PresentedCardIsTypedOnTheLineAndAnsweredByJ) {
    ASSERT_TRUE(sim.ok("card 1 0A1B2C3D"));
    // This read ends at the CR, so the LF that follows has to be fetched on its own; left unread,
    // it would stand in front of the next answer.
    EXPECT_EQ(port->receive(), "0A1B2C3D\r");
    EXPECT_EQ(port->receive(1), "\n");
    EXPECT_EQ(port->ask("J"), framed("A01,0A1B2C3D"));

    // 09 is a tab. It replaces the CR LF after the card number, so the read below asks for 11
    // characters, ten digits and the tab.
    ASSERT_TRUE(sim.ok("card-end 09"));
    ASSERT_TRUE(sim.ok("card 05 0102030405"));
    EXPECT_EQ(port->receive(11), "0102030405\t");
    EXPECT_EQ(port->ask("J"), framed("A05,0102030405"));

    ASSERT_TRUE(sim.ok("remove"));
    EXPECT_EQ(port->ask("J"), framed("AFF"));
}

// A fault armed with a count wears off by itself, so each part ends with a normal answer that
// shows the count was kept.
TEST_F(SimProtocol, FaultsFireAsOftenAsAsked) {
    const std::string write = withChecksum("CD4,00");
    ASSERT_TRUE(sim.ok("nak-write 1"));
    EXPECT_EQ(port->ask(write), framed("N07"));
    EXPECT_EQ(sim.ok("get 212"), QString("FF")) << "an N07 write must not change the cell";
    EXPECT_EQ(port->ask(write), framed("A"));

    ASSERT_TRUE(sim.ok("bad-checksum 1"));
    // The right checksum is A7; the faulty one is too high by one.
    EXPECT_EQ(port->ask("BD1"), framed("A06A8"));
    EXPECT_EQ(port->ask("BD1"), framed("A06A7"));

    ASSERT_TRUE(sim.ok("silent 2"));
    EXPECT_EQ(port->ask("V", std::chrono::milliseconds(300)), "");
    EXPECT_EQ(port->ask("D", std::chrono::milliseconds(300)), "");
    // The two unanswered commands must not be answered late either: the next reply belongs to this
    // D.
    EXPECT_EQ(port->ask("D"), framed("A,TKL-482,00"));

    ASSERT_TRUE(sim.ok("silent on"));
    EXPECT_EQ(port->ask("V", std::chrono::milliseconds(300)), "");
    ASSERT_TRUE(sim.ok("silent off"));
    EXPECT_EQ(port->ask("D"), framed("A,TKL-482,00"));
    // The same write was sent twice, but the one refused with N07 is not in the log.
    EXPECT_EQ(sim.writes(), QList<int>{212});
}

TEST_F(SimProtocol, ASlowReaderAnswersEachCommandLateAndInOrder) {
    // 160 is A0, so BA0 reads A1 and BA1 reads A2: different values show which command an answer
    // belongs to.
    ASSERT_TRUE(sim.ok("set 160 A1A2"));
    // Late by far more than a loaded machine takes for a round trip, so that the quick answer
    // after it is told apart with a wide margin.
    ASSERT_TRUE(sim.ok("reply-ms 1500"));
    // The literal is split because B, A and 0 are hex digits too: in one piece they would all be
    // read as part of the \x escape.
    port->send("\x02"
               "BA0\r");
    port->send("\x02"
               "BA1\r");
    EXPECT_EQ(port->receive(0, std::chrono::milliseconds(500)), "") << "nothing before 1500 ms";
    EXPECT_EQ(port->receive(0, std::chrono::seconds(10)), framed(withChecksum("AA1")));
    EXPECT_EQ(port->receive(0, std::chrono::seconds(10)), framed(withChecksum("AA2")));
    ASSERT_TRUE(sim.ok("reply-ms 0"));
    EXPECT_EQ(port->ask("BA0", std::chrono::milliseconds(1000)), framed(withChecksum("AA1")))
        << "quick again";
}

TEST_F(SimProtocol, DumpsOfAnArmedPairDifferInTheSecond) {
    // Arms one pair of dumps, with byte 10 as the one that differs.
    ASSERT_TRUE(sim.ok("dump-differ 1 10"));
    port->send("\x02Y\r");
    const std::string first = port->receive(512);
    port->send("\x02Y\r");
    const std::string second = port->receive(512);
    port->send("\x02Y\r");
    const std::string third = port->receive(512);
    const QByteArray stored = QByteArray::fromHex(sim.ok("get 0 512").value_or("").toLatin1());
    ASSERT_EQ(stored.size(), 512);
    // Compared inside EXPECT_TRUE so that a failure does not print 512 raw bytes.
    EXPECT_TRUE(first == stored.toStdString()) << "the first of the pair is the stored image";
    std::string expected = first;
    // The inversion works on an int and has to be cast back to char; an erased FF becomes 00.
    expected[10] = static_cast<char>(~expected[10]);
    EXPECT_TRUE(second == expected) << "the second differs in byte 10 alone, inverted";
    EXPECT_EQ(third, first) << "one pair only";
}

TEST_F(SimProtocol, AStuckByteAcknowledgesWritesAndKeepsItsValue) {
    ASSERT_TRUE(sim.ok("stuck-byte 300 5A"));
    EXPECT_EQ(sim.ok("get 300"), QString("5A"));
    // 012C is the stuck cell 300 and 012D its neighbour 301. Both writes are acknowledged and
    // logged, but only the neighbour takes A5, so the fault can be seen only by reading back.
    EXPECT_EQ(port->ask(withChecksum("C012C,A5")), framed("A"));
    EXPECT_EQ(port->ask(withChecksum("C012D,A5")), framed("A"));
    EXPECT_EQ(sim.ok("get 300 2"), QString("5AA5"));
    EXPECT_EQ(sim.writes(), (QList<int>{300, 301}));
    // command() instead of ok(), because ok() gives the same empty result for a refusal and for no
    // answer at all. Cell 512 is the first one beyond the EEPROM.
    EXPECT_EQ(sim.command("stuck-byte 512 00").left(3), QString("err"));

    ASSERT_TRUE(sim.ok("stuck-byte off"));
    EXPECT_EQ(port->ask(withChecksum("C012C,A5")), framed("A"));
    EXPECT_EQ(sim.ok("get 300"), QString("A5"));
}

} // namespace
