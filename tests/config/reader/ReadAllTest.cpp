// Read-all and write-all against the virtual reader.
#include "ConfigFixtures.h"
#include "RecordingSink.h"
#include "SimProcess.h"
#include "config/reader/modTKL482.h"
#include "link/ucCOMM.h"

#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

using tkl482::test::ScopedPorts;
using tkl482::test::SimProcess;

namespace {
class ReadAllTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            m_sim.start({"--eeprom", m_sim.dir() + "/eeprom.bin", "--product", "TKL-482,00"}))
            << m_sim.errorText().toStdString();
        m_ports = std::make_unique<ScopedPorts>("COM1=" + m_sim.linkPath());
        m_link.CommandInterval = 8;
        m_link.setCommPort(1);
        m_link.setBaudRate(19200);
        m_link.setMSCommMode(false);
        m_link.setPortOpen(true);
        ASSERT_TRUE(m_link.PortOpen());
        m_mod.InitTKL482(&m_sink, &m_link);
    }

    // The configuration of a busy installation: every field away from its erased value.
    static ReaderConfig fullConfig() {
        ReaderConfig c;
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
        for (std::size_t i = 0; i < c.Filter.size(); ++i)
            c.Filter[i] = {2, ConfigFixtures::kFilterMax[i] - 2};
        // Disabled entries of every card type (241..245) and two types that name no card.
        const int types[] = {1, 2, 3, 4, 5, 241, 242, 243, 244, 245, 0xF7, 0x37};
        const QByteArray serials[] = {"0A1B2C3D", "11223344", "01020304050607", "A1A2A3A4A5A6A7",
                                      "0011223344"};
        for (int n = 0; n < 16; ++n) {
            const int type = types[n % std::size(types)];
            const int card = type & 0x0F;
            c.Convert[n].Type = type;
            c.Convert[n].CardSN = card >= 1 && card <= 5 ? serials[card - 1] : QByteArray("99");
            c.Convert[n].Output = "Door " + QByteArray::number(n) + ",\t\xE9";
        }
        c.IDWithoutLeadingZeros = true;
        return c;
    }

    // What reading back gives: a disabled entry of a known type keeps its type byte and serial
    // number; an entry whose type names no card is the unknown type without one.
    static ReaderConfig asReadBack(ReaderConfig c) {
        for (auto& e : c.Convert) {
            const bool disabled = (e.Type & 0xF0) == 0xF0;
            const int card = disabled ? (e.Type & 0x0F) : e.Type;
            if (card < 1 || card > 5) {
                e.Type = 240;
                e.CardSN.clear();
            }
        }
        c.Valid = true;
        c.ProductName = "TKL-482";
        c.ROMSN = "ROM-T1253";
        c.ROMVersion = "V1.01R5";
        return c;
    }

    std::vector<QByteArray> stepLinesEndingWith(const char* suffix) const {
        std::vector<QByteArray> out;
        for (const auto& l : m_sink.lines)
            if (l.endsWith(suffix))
                out.push_back(l);
        return out;
    }

    SimProcess m_sim;
    std::unique_ptr<ScopedPorts> m_ports;
    ucCOMM m_link;
    RecordingSink m_sink;
    modTKL482 m_mod;
};

TEST_F(ReadAllTest, AnErasedReaderReadsAsFactorySettings) {
    for (const bool quick : {true, false}) {
        ReaderConfig c;
        ASSERT_TRUE(m_mod.GetTKL482Info(c, quick));
        ReaderConfig expected = ConfigFixtures::FactoryConfig();
        expected.Valid = true;
        expected.ProductName = "TKL-482";
        expected.ROMSN = "ROM-T1253";
        expected.ROMVersion = "V1.01R5";
        EXPECT_EQ(c, expected) << "quick " << quick;
        EXPECT_FALSE(m_mod.QuickMode);
    }
}

TEST_F(ReadAllTest, QuickReadLogsEveryStepWithItsNumber) {
    ReaderConfig c;
    ASSERT_TRUE(m_mod.GetTKL482Info(c, true));
    const auto& l = m_sink.lines;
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
    const std::vector<std::pair<const char*, std::function<bool(ReaderConfig&)>>> runs = {
        {"quick read", [&](ReaderConfig& c) { return m_mod.GetTKL482Info(c, true); }},
        {"full read", [&](ReaderConfig& c) { return m_mod.GetTKL482Info(c, false); }},
        {"quick write", [&](ReaderConfig& c) { return m_mod.SetTKL482Info(c, true); }},
        {"full write", [&](ReaderConfig& c) { return m_mod.SetTKL482Info(c, false); }},
    };
    for (const auto& [name, run] : runs) {
        ReaderConfig c = fullConfig();
        m_sink.progress.clear();
        ASSERT_TRUE(run(c)) << name;
        const auto& p = m_sink.progress;
        ASSERT_GE(p.size(), 10u) << name;
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << name;
        EXPECT_GE(p.front(), 0.0) << name;
        EXPECT_DOUBLE_EQ(p.back(), 1.0) << name;
    }
}

TEST_F(ReadAllTest, FullReadStartsWithTheVersionAndAsksRegisterByRegister) {
    ReaderConfig c;
    ASSERT_TRUE(m_sim.resetLog());
    ASSERT_TRUE(m_mod.GetTKL482Info(c, false));
    EXPECT_EQ(m_sink.lines.front(), "Step 0.50 - GetVersion...");
    EXPECT_EQ(m_sink.lines.back(), "Step 16.00 - GetCardInfo OK");
    EXPECT_TRUE(m_sim.ok("counters").value_or("").contains("dumps=0"));
}

// The identity answers carry no checksum: each counts once two in a row agree. The polling
// answer AutoScan left is not one of the two: it may have been a late or garbled reply.
TEST_F(ReadAllTest, TheProductNameIsAskedAfreshTwice) {
    ASSERT_TRUE(m_link.Polling(0, true) == "TKL-482,00");
    ASSERT_TRUE(m_sim.resetLog());
    ReaderConfig c;
    ASSERT_TRUE(m_mod.GetTKL482Info(c, true));
    // The two dump requests, the version twice, the polling twice.
    EXPECT_EQ(m_sim.ok("counters"), QString("frames=6 writes=0 rejected=0 dumps=2 card-reads=0"));
    EXPECT_EQ(c.ProductName, "TKL-482");
    EXPECT_EQ(c.ROMSN, "ROM-T1253");
}

TEST_F(ReadAllTest, WriteThenReadGivesTheSameConfiguration) {
    ReaderConfig written = fullConfig();
    ASSERT_TRUE(m_mod.SetTKL482Info(written, false));
    EXPECT_EQ(m_sink.lines.front(), "Step 0.50 - SetPrefix...");
    EXPECT_EQ(m_sink.lines.back(), "Step 15.00 - ReadBack OK");
    EXPECT_EQ(m_sink.lines.at(m_sink.lines.size() - 3), "Step 14.00 - SetCardInfo OK");
    for (const bool quick : {true, false}) {
        ReaderConfig read;
        ASSERT_TRUE(m_mod.GetTKL482Info(read, quick));
        EXPECT_EQ(read, asReadBack(written)) << "quick " << quick;
    }
    // The reader's own record of its speed; it takes effect at its next power-up.
    EXPECT_EQ(m_sim.ok("get 209"), QString("06"));
}

// An entry emptied on the reader (type byte 0xFF) keeps its old serial number and output text
// in the EEPROM; neither may come back as part of the empty entry.
TEST_F(ReadAllTest, AnEmptyStringTableRecordReadsBackWithoutItsOldOutput) {
    ReaderConfig written = fullConfig();
    ASSERT_TRUE(m_mod.SetTKL482Info(written, false));
    constexpr int kEntry = 3;
    ASSERT_TRUE(m_sim.ok("set " + QString::number(8 * kEntry) + " FF"));
    ASSERT_EQ(m_sim.ok("get " + QString::number(256 + 16 * kEntry) + " 6"),
              QString("446F6F722033")); // "Door 3" is still there

    ReaderConfig expected = asReadBack(written);
    expected.Convert[kEntry] = CardConvert{255, "", ""};
    for (const bool quick : {true, false}) {
        ReaderConfig read;
        ASSERT_TRUE(m_mod.GetTKL482Info(read, quick));
        EXPECT_EQ(read.Convert[kEntry], (CardConvert{255, "", ""})) << "quick " << quick;
        EXPECT_EQ(read, expected) << "quick " << quick;
    }
}

TEST_F(ReadAllTest, FiltersBeyondTheirMaximumAreClampedInTheRecordToo) {
    ReaderConfig c = fullConfig();
    c.Filter[0] = {9, 4};
    ASSERT_TRUE(m_mod.SetTKL482Info(c, true));
    EXPECT_EQ(c.Filter[0], (CardFilter{1, 4}));
    EXPECT_EQ(m_sim.ok("get 224 2"), QString("0104"));
}

TEST_F(ReadAllTest, QuickWriteOfAnUnchangedConfigurationWritesOnlyTheAlwaysWrittenSwitch) {
    ReaderConfig c = fullConfig();
    ASSERT_TRUE(m_mod.SetTKL482Info(c, false));
    ASSERT_TRUE(m_sim.resetLog());
    m_sink.lines.clear();
    ReaderConfig again = asReadBack(fullConfig());
    ASSERT_TRUE(m_mod.SetTKL482Info(again, true));
    EXPECT_EQ(m_sim.writes(), QList<int>{217});
    EXPECT_EQ(m_sink.lines.front(), "Step 0.50 - SetPrefix...");
    EXPECT_EQ(m_sink.lines.back(), "Step 15.00 - ReadBack OK");
    EXPECT_EQ(m_sink.lines.at(m_sink.lines.size() - 3), "Step 14.00 - SetCardInfo OK");
}

TEST_F(ReadAllTest, QuickWriteOfOneFilterLengthWritesThatFilterOnly) {
    ReaderConfig c = asReadBack(fullConfig());
    ASSERT_TRUE(m_mod.SetTKL482Info(c, false));
    ASSERT_TRUE(m_sim.resetLog());
    c.Filter[3].Length -= 1;
    ASSERT_TRUE(m_mod.SetTKL482Info(c, true));
    EXPECT_EQ(m_sim.writes(), (QList<int>{230, 231, 217}));
}

// A dump whose two images differ is asked for three times in all before the read goes
// register by register.
TEST_F(ReadAllTest, AFailedDumpIsRetriedThenFallsBackToRegisterReads) {
    for (const char* pairs : {"2", "3"}) {
        m_sink.lines.clear();
        ASSERT_TRUE(m_sim.ok(QString("dump-differ ") + pairs));
        ReaderConfig c;
        ASSERT_TRUE(m_mod.GetTKL482Info(c, true));
        EXPECT_EQ(m_sink.lines[1], QByteArray(pairs) == "2" ? "Step 1.00 - Quick GetTKL482Info OK"
                                                            : "Step 1.00 - Quick GetTKL482Info NG");
        EXPECT_TRUE(c.Valid);
        EXPECT_EQ(c.BaudRate, 19200);
    }
}

// At one flipped bit in 400 bytes two whole images rarely agree; the images of the spoiled
// dumps together still give the image, and never a wrong one.
TEST_F(ReadAllTest, AQuickReadOnANoisyLineIsExactOrFails) {
    ReaderConfig written = fullConfig();
    ASSERT_TRUE(m_mod.SetTKL482Info(written, true));
    int dumpedOk = 0;
    constexpr int kRuns = 6;
    for (int seed = 1; seed <= kRuns; ++seed) {
        m_sink.lines.clear();
        ASSERT_TRUE(m_sim.ok("noise 0.0025 " + QByteArray::number(seed)));
        ReaderConfig read;
        if (m_mod.GetTKL482Info(read, true)) {
            EXPECT_EQ(read, asReadBack(written)) << "seed " << seed;
        }
        ASSERT_TRUE(m_sim.ok("noise off"));
        if (m_sink.lines.size() > 1 && m_sink.lines[1] == "Step 1.00 - Quick GetTKL482Info OK")
            ++dumpedOk;
        QTest::qWait(300); // late replies of the noisy run die away
    }
    EXPECT_GE(dumpedOk, kRuns - 1);
}

TEST_F(ReadAllTest, AReaderThatStopsAnsweringEndsWithTheFailingStep) {
    m_link.setVexaTimeout(200);
    struct SilenceAt : RecordingSink {
        std::function<void()> onLanguage;
        void ShowMsg(const QByteArray& m) override {
            RecordingSink::ShowMsg(m);
            if (m.endsWith("GetLanguage..."))
                onLanguage();
        }
    } sink;
    sink.onLanguage = [&] { m_sim.ok("silent on"); };
    m_mod.InitTKL482(&sink, &m_link);
    ReaderConfig c;
    c.Language = 77;
    EXPECT_FALSE(m_mod.GetTKL482Info(c, false));
    EXPECT_EQ(sink.lines.back(), "Step 7.00 - GetLanguage NG");
    EXPECT_FALSE(c.Valid);
    EXPECT_EQ(c.Language, 77);
    EXPECT_EQ(c.BaudRate, 19200); // read before the reader fell silent
}

TEST_F(ReadAllTest, AVersionAnswerWithoutExactlyTwoFieldsFailsTheRead) {
    ASSERT_TRUE(m_sim.ok("rom-sn ROM,T1253"));
    ReaderConfig c;
    c.Valid = true;
    c.ROMSN = "OLD";
    c.BaudRate = 4800;
    EXPECT_FALSE(m_mod.GetTKL482Info(c, false));
    EXPECT_EQ(m_sink.lines,
              (std::vector<QByteArray>{"Step 0.50 - GetVersion...", "Step 1.00 - GetVersion NG"}));
    EXPECT_FALSE(c.Valid);
    EXPECT_EQ(c.ROMSN, "OLD");
    EXPECT_EQ(c.BaudRate, 4800);
}
} // namespace
