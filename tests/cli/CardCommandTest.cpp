// tkl482ctl card: the card on the reader, as text or JSON, against the virtual reader.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <gtest/gtest.h>

using tkl482::test::SimProcess;

namespace {

using CardRun = tkl482::test::CtlResult;

CardRun card(const SimProcess& sim, const QStringList& extra = {}) {
    const tkl482::test::CtlHome home;
    return home.ctl(QStringList{"card", "--port", "COM1", "-q"} + extra, "COM1=" + sim.linkPath());
}

TEST(CardCommand, PrintsTypeAndSerialOrEmpty) {
    struct Case {
        const char* setup; // sim command
        bool json;
        QByteArray out;
    };
    const Case cases[] = {
        {"card 01 0A1B2C3D", false, "Mifare 1K 0A1B2C3D\n"},
        {"card 05 0011223344", false, "EM125K 0011223344\n"},
        {"card 03 04A1B2C3D4E5F6", false, "UltraLight 04A1B2C3D4E5F6\n"},
        {"remove", false, "Empty\n"},
        {"card 01 0A1B2C3D", true,
         R"({"name":"Mifare 1K","present":true,"serial":"0A1B2C3D","type":1})"
         "\n"},
        {"remove", true, "{\"present\":false}\n"},
    };
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        ASSERT_TRUE(sim.ok(c.setup));
        const CardRun r = card(sim, c.json ? QStringList{"--json"} : QStringList{});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
}

// Each answer counts once two in a row agree; "no card" is asked once more the same way, and
// that answer counts.
TEST(CardCommand, NoCardIsAskedTwice) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.ok("reset-log"));
    const CardRun r = card(sim);
    EXPECT_EQ(r.out, "Empty\n");
    EXPECT_TRUE(sim.ok("counters").value_or("").contains("card-reads=4"));
}

TEST(CardCommand, FailsClearlyWithoutAUsableAnswer) {
    struct Case {
        const char* setup;
        QByteArray err;
    };
    const Case cases[] = {
        {"card 06 0A1B2C3D", "tkl482ctl: COM1: the reader reported an unknown card type 06\n"},
        {"card F1 0A1B2C3D", "tkl482ctl: COM1: the reader reported an unknown card type F1\n"},
        // A known type without a number, and a number with bytes a terminal would act on.
        {"card 01 -", "tkl482ctl: COM1: the reader gave no valid card number: \"\"\n"},
        {"card 01 0A1B\x1b[2J\x07",
         "tkl482ctl: COM1: the reader gave no valid card number: \"0A1B<ESC>[2J<BEL>\"\n"},
        // Hex digits, but not as many as the card type has: cut short or lengthened on the line.
        {"card 01 0A1B2C", "tkl482ctl: COM1: the reader gave no valid card number: \"0A1B2C\"\n"},
        {"card 05 001122334455",
         "tkl482ctl: COM1: the reader gave no valid card number: \"001122334455\"\n"},
        // Who the reader is is asked first: a silent one fails before the card is asked for.
        {"silent on",
         "tkl482ctl: COM1: the reader did not answer at any speed, 2400 to 19200 bit/s\n"},
    };
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        ASSERT_TRUE(sim.ok(c.setup));
        const CardRun r = card(sim);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_EQ(r.err, c.err);
    }
}

} // namespace
