// How results and reasons are given: --json wherever the result goes, the reader's bytes read
// one way, settings from standard input, and why a port could not be opened.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;
using tkl482::test::SimProcess;

namespace {

class OutputFormTest : public ::testing::Test, public CtlHome {};

// --json with -o puts the JSON into the file.
TEST_F(OutputFormTest, JsonGoesIntoTheOutputFile) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    CtlResult r = ctl({"read", "--json", "-q", "-o", file("conf.json")}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    const QJsonObject conf = QJsonDocument::fromJson(contents(file("conf.json"))).object();
    EXPECT_EQ(conf["productName"].toString(), "TKL-482");
    EXPECT_TRUE(conf.contains("filters"));

    r = ctl({"dump", "--json", "-q", "-o", file("dump.json")}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject dump = QJsonDocument::fromJson(contents(file("dump.json"))).object();
    EXPECT_EQ(dump["eeprom"].toString().size(), 1024);
}

// "write -" takes the settings from standard input.
TEST_F(OutputFormTest, WriteReadsStandardInput) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    factoryWith("piped.txt", "Language=255", "Language=5");
    CtlResult r = shell("exec \"$0\" write - --port COM1 -q < piped.txt", "COM1=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(sim.ok("get 210"), QString("05"));

    r = shell("printf 'Language=1\\r\\n' | exec \"$0\" write - --port COM1 -q",
              "COM1=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("standard input")) << r.err.constData();
    EXPECT_EQ(sim.ok("get 210"), QString("05"));
}

// The reader's bytes are its Windows-1252 in text as in JSON.
TEST_F(OutputFormTest, ReaderBytesReadTheSameInTextAndJson) {
    SimProcess sim;
    // The product name's last two bytes, C3 A9, are "Ã©" in the reader's code page.
    ASSERT_TRUE(sim.start({"--product", QString::fromUtf8("TKL-482 \xC3\xA9,00")}));
    const QString ports = "COM1=" + sim.linkPath();
    CtlResult r = ctl({"scan", "-q"}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString shown = QString::fromUtf8("TKL-482 \xC3\x83\xC2\xA9");
    EXPECT_TRUE(r.out.contains("Product Name: " + shown.toUtf8() + "\n")) << r.out.constData();
    r = ctl({"scan", "-q", "--json"}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["product"].toString(), shown);
}

// A port that cannot be opened for lack of rights is named with the reason, by a scan as by a
// named port; what to do about it is said only where the device's group would let the user in.
TEST_F(OutputFormTest, APortWithoutRightsSaysWhyAndWhatToDo) {
    if (::geteuid() != 0 || !QFileInfo::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to run the program as another user";
    const struct group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no group dialout";
    struct Case {
        const char* what;
        gid_t group;
        mode_t mode;
        bool hint;
    };
    const Case cases[] = {
        {"the group dialout may open it", dialout->gr_gid, 0660, true},
        {"only its owner may open it", 0, 0600, false},
    };
    const QString asNobody =
        "exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimProcess sim;
        ASSERT_TRUE(sim.start());
        const QByteArray device = QFile::encodeName(sim.devicePath());
        ASSERT_EQ(::chown(device.constData(), 0, c.group), 0);
        ASSERT_EQ(::chmod(device.constData(), c.mode), 0);
        const QString ports = "COM1=" + sim.devicePath();
        for (const QString& args : {QString("read -q"), QString("read --port COM1 -q")}) {
            SCOPED_TRACE(args.toStdString());
            const CtlResult r = shell(asNobody + args, ports);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains("COM1") && r.err.contains("permission denied"))
                << r.err.constData();
            EXPECT_EQ(r.err.contains(device + " belongs to the group dialout: add the user to it"),
                      c.hint)
                << r.err.constData();
        }
    }
}

} // namespace
