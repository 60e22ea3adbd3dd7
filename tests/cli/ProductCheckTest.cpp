// Only a TKL482 is read or written: another device that answers the polling is named and left
// alone, whichever way its port is reached.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QDir>
#include <gtest/gtest.h>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;
using tkl482::test::SimProcess;

namespace {

constexpr char kNotTkl482[] = "COM1: ABC-100 is not a TKL482";

class ProductCheckTest : public ::testing::Test, public CtlHome {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_other.start({"--product", "ABC-100,Barcode Scanner"}))
            << m_other.errorText().toStdString();
        m_eeprom = m_other.ok("get 0 512").value_or(QString());
        ASSERT_FALSE(m_eeprom.isEmpty());
    }
    // The device was left as it was: nothing written, nothing asked beyond who it is.
    void expectUntouched() const {
        EXPECT_TRUE(m_other.writes().isEmpty());
        EXPECT_EQ(m_other.ok("get 0 512").value_or(QString()), m_eeprom);
    }
    QString ports() const { return "COM1=" + m_other.linkPath(); }

    SimProcess m_other;
    QString m_eeprom;
};

TEST_F(ProductCheckTest, ANamedPortIsReadOrWrittenOnlyWhenATkl482Answers) {
    const QString settings = factoryWith("settings.txt");
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{"write", settings}, 1},
        {{"default"}, 1},
        {{"read"}, 1},
        {{"diff", settings}, 2},
        {{"dump"}, 1},
        {{"card"}, 1},
        {{"scan"}, 1},
        {{"write", settings, "--full"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlResult r = ctl(c.args + QStringList{"--port", "COM1", "-q"}, ports());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_EQ(r.err, QByteArray("tkl482ctl: ") + kNotTkl482 + "\n");
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        expectUntouched();
    }
}

// A scan passes the device over and says what it found there; --all and station do not
// write it either.
TEST_F(ProductCheckTest, EveryPortIsCheckedBeforeItIsWritten) {
    CtlResult r = ctl({"read", "-q"}, ports());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QByteArray("tkl482ctl: not found TKL-482\ntkl482ctl: ") + kNotTkl482 + "\n");

    SimProcess reader;
    ASSERT_TRUE(reader.start());
    const QString both = ports() + ";COM2=" + reader.linkPath();
    // Another device is no reader of the fleet: a line of its own, not an NG.
    r = ctl({"write", factoryWith("fleet.txt", "Language=255", "Language=2"), "--all", "-q"}, both);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "COM1\tABC-100\t-\t-\tNO READER\nCOM2\tTKL-482\tV1.01R5\tROM-T1253\tOK\n");
    EXPECT_TRUE(r.err.contains(kNotTkl482)) << r.err.constData();
    EXPECT_EQ(reader.ok("get 210"), QString("02"));
    expectUntouched();

    // Found by the scan, the reader on COM2 is the one written.
    ASSERT_TRUE(reader.resetLog());
    r = ctl({"write", factoryWith("one.txt", "Language=255", "Language=4"), "-q"}, both);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(reader.ok("get 210"), QString("04"));
    expectUntouched();
}

} // namespace
