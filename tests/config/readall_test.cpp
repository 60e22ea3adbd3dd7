// Read-all and write-all against the virtual reader.
#include "RecordingSink.h"
#include "SimProcess.h"
#include "modTKL482.h"
#include "ucCOMM.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using tkl482::test::ScopedPorts;
using tkl482::test::SimProcess;

namespace {
class ReadAllTest : public ::testing::Test {
protected:
    // The order matters: the simulator must run before its link path can be mapped, and the
    // mapping must exist before the port is opened. A failed assertion here makes GoogleTest skip
    // the test body.
    void SetUp() override {
        ASSERT_TRUE(sim_.start({"--eeprom", sim_.dir() + "/eeprom.bin", "--product", "TKL-482,00"}))
            << sim_.errorText().toStdString();
        // Port 1, chosen below, leads to the simulator for as long as this object lives.
        ports_ = std::make_unique<ScopedPorts>("COM1=" + sim_.linkPath());
        link_.CommandInterval = 8;
        link_.setCommPort(1);
        link_.setBaudRate(19200);
        link_.setMSCommMode(false);
        link_.setPortOpen(true);
        ASSERT_TRUE(link_.PortOpen());
        mod_.InitTKL482(&sink_, &link_);
    }

    // The configuration of a busy installation: every field away from its erased value.
    static ReaderConfig fullConfig() {
        ReaderConfig c;
        // The escape ends at the I, which is no hex digit; a letter from A to F there would be
        // swallowed into it.
        c.Prefix = "\x02ID:";
        c.Postfix = "\r\n";
        c.OnRemove = "0123456789ABCDEF"; // exactly 16 bytes: no terminator on the reader
        c.BaudRate = 9600;
        c.Language = 2;
        c.Delimiter = 3;
        c.DisplayCardType = true;
        c.CardSNConvert = true;
        c.UseRightKeypad = true;
        c.CardIDNumericSystem = 0;
        c.CardIDNumericSequence = 0;
        c.EMCardIDNumericSequence = 0;
        // Largest length of each filter. An erased reader gives {1, max}, so starting at 2 with
        // two less, for example {2, 6} for 8, changes both numbers.
        const qint32 max[] = {8, 8, 14, 14, 10, 10, 10, 18, 18, 14};
        for (int i = 0; i < 10; ++i)
            c.Filter[i] = {2, max[i] - 2};
        // The five known types and three with the high bits set; over 16 slots each of them is
        // used twice.
        const int types[] = {1, 2, 3, 4, 5, 241, 242, 243};
        const QByteArray serials[] = {"0A1B2C3D", "11223344", "01020304050607", "A1A2A3A4A5A6A7",
                                      "0011223344"};
        for (int n = 0; n < 16; ++n) {
            const int type = types[n % 8];
            c.Convert[n].Type = type;
            // Only types 1 to 5 have a serial number in the table, so the test on the type also
            // keeps the index inside it.
            c.Convert[n].CardSN = type <= 5 ? serials[type - 1] : QByteArray();
            // The comma, the tab and a byte above 127 must come back unchanged.
            c.Convert[n].Output = "Door " + QByteArray::number(n) + ",\t\xE9";
        }
        c.IDWithoutLeadingZeros = true;
        return c;
    }

    // What reading back gives: entries beyond the known types lose their serial number.
    static ReaderConfig asReadBack(ReaderConfig c) {
        for (auto& e : c.Convert) {
            // 241 to 243 come back as 240. An empty slot, 255, would match this mask too, so the
            // helper suits only configurations without empty slots.
            if ((e.Type & 0xF0) == 0xF0) {
                e.Type = 240;
                e.CardSN.clear();
            }
        }
        // These four are no settings: they are filled in by reading, and the comparison covers the
        // whole record.
        c.Valid = true;
        c.ProductName = "TKL-482";
        c.ROMSN = "ROM-T1253";
        c.ROMVersion = "V1.01R5";
        return c;
    }

    std::vector<QByteArray> stepLinesEndingWith(const char* suffix) const {
        std::vector<QByteArray> out;
        for (const auto& l : sink_.lines)
            if (l.endsWith(suffix))
                out.push_back(l);
        return out;
    }

    // Members are destroyed from last to first, so mod_ goes before the sink and the link it
    // points to, and the simulator goes last.
    SimProcess sim_;
    std::unique_ptr<ScopedPorts> ports_;
    ucCOMM link_;
    RecordingSink sink_;
    modTKL482 mod_;
};

TEST_F(ReadAllTest, AnErasedReaderReadsAsFactorySettings) {
    for (const bool quick : {true, false}) {
        ReaderConfig c;
        ASSERT_TRUE(mod_.GetTKL482Info(c, quick));
        ReaderConfig expected;
        expected.Valid = true;
        expected.ProductName = "TKL-482";
        expected.ROMSN = "ROM-T1253";
        expected.ROMVersion = "V1.01R5";
        expected.BaudRate = 19200;
        // An erased byte reads as 255 and is passed on as it is, whereas the baud rate and the
        // filters turn into usable defaults.
        expected.Language = expected.Delimiter = expected.CardIDNumericSystem = 255;
        expected.CardIDNumericSequence = expected.EMCardIDNumericSequence = 255;
        const qint32 max[] = {8, 8, 14, 14, 10, 10, 10, 18, 18, 14};
        for (int i = 0; i < 10; ++i)
            expected.Filter[i] = {1, max[i]};
        for (auto& e : expected.Convert)
            e.Type = 255;
        EXPECT_EQ(c, expected) << "quick " << quick;
        // The flag must be down again after a quick read as well, or it would carry over into
        // later calls.
        EXPECT_FALSE(mod_.QuickMode);
    }
}

TEST_F(ReadAllTest, QuickReadLogsEveryStepWithItsNumber) {
    ReaderConfig c;
    ASSERT_TRUE(mod_.GetTKL482Info(c, true));
    const auto& l = sink_.lines;
    // 2 lines for the dump, 4 for version and product name, 28 for the start and end of steps 3 to
    // 16, and 16 for the card slots: 50 in all. The fixed positions below, counted from both ends,
    // rely on this total.
    ASSERT_EQ(l.size(), 2u + 4u + 28u + 16u);
    EXPECT_EQ(l[0], "Step 0.50 - Quick GetTKL482Info...");
    EXPECT_EQ(l[1], "Step 1.00 - Quick GetTKL482Info OK");
    EXPECT_EQ(l[2], "Step 1.00 - GetVersion...");
    EXPECT_EQ(l[3], "Step 1.50 - GetVersion OK");
    EXPECT_EQ(l[4], "Step 2.00 - GetProductName...");
    EXPECT_EQ(l[5], "Step 2.50 - GetProductName OK");
    EXPECT_EQ(l[6], "Step 3.00 - GetPrefix...");
    EXPECT_EQ(l[7], "Step 3.50 - GetPrefix OK");
    EXPECT_EQ(l[l.size() - 18], "Step 16.00 - GetCardInfo...");
    EXPECT_EQ(l[l.size() - 17], "Step 16.00 - GetCardInfo...0/15");
    EXPECT_EQ(l[l.size() - 16], "Step 16.03 - GetCardInfo...1/15");
    EXPECT_EQ(l[l.size() - 2], "Step 16.48 - GetCardInfo...15/15");
    EXPECT_EQ(l.back(), "Step 16.50 - GetCardInfo OK");
}

// The progress bar only moves forward and ends full, whichever sequence runs.
TEST_F(ReadAllTest, ProgressRisesToTheEndOfEverySequence) {
    // All four runs use the same simulator in this order, so the reads come before anything has
    // been written.
    const std::vector<std::pair<const char*, std::function<bool(ReaderConfig&)>>> runs = {
        {"quick read", [&](ReaderConfig& c) { return mod_.GetTKL482Info(c, true); }},
        {"full read", [&](ReaderConfig& c) { return mod_.GetTKL482Info(c, false); }},
        {"quick write", [&](ReaderConfig& c) { return mod_.SetTKL482Info(c, true); }},
        {"full write", [&](ReaderConfig& c) { return mod_.SetTKL482Info(c, false); }},
    };
    for (const auto& [name, run] : runs) {
        ReaderConfig c = fullConfig();
        // The sink is shared by the runs; without clearing, the next run's first value would
        // follow the last run's 1.0 and break the sorted check.
        sink_.progress.clear();
        ASSERT_TRUE(run(c)) << name;
        const auto& p = sink_.progress;
        ASSERT_GE(p.size(), 10u) << name;
        // Equal neighbours are allowed; only a step back fails.
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << name;
        EXPECT_GE(p.front(), 0.0) << name;
        EXPECT_DOUBLE_EQ(p.back(), 1.0) << name;
    }
}

TEST_F(ReadAllTest, FullReadStartsWithTheVersionAndAsksRegisterByRegister) {
    ReaderConfig c;
    // Clears the counters so that they tell of this read alone.
    ASSERT_TRUE(sim_.resetLog());
    ASSERT_TRUE(mod_.GetTKL482Info(c, false));
    // Without the dump step the numbering starts half a step earlier than in a quick read, so the
    // last line is 16.00 and not 16.50.
    EXPECT_EQ(sink_.lines.front(), "Step 0.50 - GetVersion...");
    EXPECT_EQ(sink_.lines.back(), "Step 16.00 - GetCardInfo OK");
    EXPECT_TRUE(sim_.ok("counters").value_or("").contains("dumps=0"));
}

TEST_F(ReadAllTest, AKnownProductNameSendsNoPolling) {
    // This polling makes the product name known to the link. The log is reset after it, so it does
    // not count among the frames below.
    ASSERT_TRUE(link_.Polling(0, true) == "TKL-482,00");
    ASSERT_TRUE(sim_.resetLog());
    ReaderConfig c;
    ASSERT_TRUE(mod_.GetTKL482Info(c, true));
    // The two dump requests and the version: no polling.
    EXPECT_EQ(sim_.ok("counters"), QString("frames=3 writes=0 rejected=0 dumps=2 card-reads=0"));
}

TEST_F(ReadAllTest, WriteThenReadGivesTheSameConfiguration) {
    ReaderConfig written = fullConfig();
    ASSERT_TRUE(mod_.SetTKL482Info(written, false));
    EXPECT_EQ(sink_.lines.front(), "Step 0.50 - SetPrefix...");
    EXPECT_EQ(sink_.lines.back(), "Step 14.00 - SetCardInfo OK");
    // The write set 9600, yet both reads still run over the link at 19200, because the new speed
    // waits for a power-up.
    for (const bool quick : {true, false}) {
        ReaderConfig read;
        ASSERT_TRUE(mod_.GetTKL482Info(read, quick));
        EXPECT_EQ(read, asReadBack(written)) << "quick " << quick;
    }
    // The reader's own record of its speed; it takes effect at its next power-up.
    EXPECT_EQ(sim_.ok("get 209"), QString("06"));
}

TEST_F(ReadAllTest, FiltersBeyondTheirMaximumAreClampedInTheRecordToo) {
    ReaderConfig c = fullConfig();
    // The first number, 9, lies beyond the maximum of 8 and falls back to 1; the length 4 is
    // within bounds and stays.
    c.Filter[0] = {9, 4};
    ASSERT_TRUE(mod_.SetTKL482Info(c, true));
    EXPECT_EQ(c.Filter[0], (CardFilter{1, 4}));
    // Two registers from 224 on, shown in hex: 01 and 04.
    EXPECT_EQ(sim_.ok("get 224 2"), QString("0104"));
}

TEST_F(ReadAllTest, QuickWriteOfAnUnchangedConfigurationWritesOnlyTheAlwaysWrittenSwitch) {
    ReaderConfig c = fullConfig();
    ASSERT_TRUE(mod_.SetTKL482Info(c, false));
    ASSERT_TRUE(sim_.resetLog());
    sink_.lines.clear();
    // Starts from what the reader would give back, with 240 and no serial number for the disabled
    // entries, so that no field counts as changed.
    ReaderConfig again = asReadBack(fullConfig());
    ASSERT_TRUE(mod_.SetTKL482Info(again, true));
    // The steps are all still logged although only register 217 is written.
    EXPECT_EQ(sim_.writes(), QList<int>{217});
    EXPECT_EQ(sink_.lines.front(), "Step 0.50 - SetPrefix...");
    EXPECT_EQ(sink_.lines.back(), "Step 14.00 - SetCardInfo OK");
}

TEST_F(ReadAllTest, QuickWriteOfOneFilterLengthWritesThatFilterOnly) {
    ReaderConfig c = asReadBack(fullConfig());
    ASSERT_TRUE(mod_.SetTKL482Info(c, false));
    ASSERT_TRUE(sim_.resetLog());
    c.Filter[3].Length -= 1;
    ASSERT_TRUE(mod_.SetTKL482Info(c, true));
    // Filter 0 sits at 224 and 225 with two registers per filter, so filter 3 starts at 224 + 3 *
    // 2 = 230. Both of its registers are written even if only the length changed, and 217 follows
    // as always.
    EXPECT_EQ(sim_.writes(), (QList<int>{230, 231, 217}));
}

TEST_F(ReadAllTest, AFailedDumpFallsBackToRegisterReads) {
    // Makes the dump fail; the read must still succeed, and only the log shows the detour.
    ASSERT_TRUE(sim_.ok("dump-differ 2"));
    ReaderConfig c;
    ASSERT_TRUE(mod_.GetTKL482Info(c, true));
    EXPECT_EQ(sink_.lines[1], "Step 1.00 - Quick GetTKL482Info NG");
    EXPECT_TRUE(c.Valid);
    EXPECT_EQ(c.BaudRate, 19200);
}

TEST_F(ReadAllTest, AReaderThatStopsAnsweringEndsWithTheFailingStep) {
    // A short timeout keeps the wait for the silent reader brief.
    link_.setVexaTimeout(200);
    struct SilenceAt : RecordingSink {
        std::function<void()> onLanguage;
        void ShowMsg(const QByteArray& m) override {
            // The line is recorded first; then the hook silences the reader before the step it
            // announces sends its request.
            RecordingSink::ShowMsg(m);
            if (m.endsWith("GetLanguage..."))
                onLanguage();
        }
    } sink;
    // Has to be set before the read, since calling an empty std::function throws.
    sink.onLanguage = [&] { sim_.ok("silent on"); };
    mod_.InitTKL482(&sink, &link_);
    ReaderConfig c;
    // A value the reader would not give here, so it shows that the failed step leaves its field
    // alone.
    c.Language = 77;
    EXPECT_FALSE(mod_.GetTKL482Info(c, false));
    EXPECT_EQ(sink.lines.back(), "Step 7.00 - GetLanguage NG");
    EXPECT_FALSE(c.Valid);
    EXPECT_EQ(c.Language, 77);
    EXPECT_EQ(c.BaudRate, 19200); // read before the reader fell silent
}

TEST_F(ReadAllTest, AVersionAnswerWithoutExactlyTwoFieldsFailsTheRead) {
    // The extra comma splits the answer into three fields instead of two.
    ASSERT_TRUE(sim_.ok("rom-sn ROM,T1253"));
    ReaderConfig c;
    // Old values are put in beforehand: the failure must clear Valid but leave the other fields,
    // and the two log lines show that no later step was tried.
    c.Valid = true;
    c.ROMSN = "OLD";
    c.BaudRate = 4800;
    EXPECT_FALSE(mod_.GetTKL482Info(c, false));
    EXPECT_EQ(sink_.lines,
              (std::vector<QByteArray>{"Step 0.50 - GetVersion...", "Step 1.00 - GetVersion NG"}));
    EXPECT_FALSE(c.Valid);
    EXPECT_EQ(c.ROMSN, "OLD");
    EXPECT_EQ(c.BaudRate, 4800);
}
} // namespace
