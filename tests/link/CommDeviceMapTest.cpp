// The system's port list: its order, and how often a scan reads it.
#include "link/CommDeviceMap.h"

#include "ScanMemory.h"
#include "SimProcess.h"
#include "link/PortPresence.h"
#include "link/SettingsStore.h"
#include "link/ucCOMM.h"

#include <gtest/gtest.h>

using tkl482::test::ScopedPorts;

namespace {
TEST(CommDeviceMapTest, UsbAdaptersComeFirstThenNaturalOrder) {
    struct Case {
        const char* name;
        QStringList found;
        QStringList ordered;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"numbers in natural order",
         {"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyS1"},
         {"/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}},
        {"USB adapters first",
         {"/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyS1", "/dev/ttyACM0", "/dev/ttyUSB0"},
         {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyS1"}},
        {"ten after nine among adapters too",
         {"/dev/ttyUSB10", "/dev/ttyUSB9", "/dev/ttyAMA0"},
         {"/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/ttyAMA0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommDeviceMap::systemOrder(c.found), c.ordered) << c.name;
}

// Devices that come and go while the program runs: each keeps the number it got while it is
// there, and the changes name the device that came or went, by its own number.
TEST(CommDeviceMapTest, ADeviceKeepsItsNumberWhileOthersComeAndGo) {
    struct Step {
        const char* what;
        QStringList present;
        QStringList numbered; // COM1, COM2, ...; "" for a number not given
        QList<PortPresence::Change> changes;
    };
    const QString reader = "/dev/ttyUSB1";
    const QString other = "/dev/ttyUSB0"; // sorts before the reader
    const QString onboard = "/dev/ttyS0";
    const Step steps[] = {
        {"first look: system order",
         {onboard, reader},
         {reader, onboard},
         {{"COM1", true}, {"COM2", true}}},
        {"an adapter sorting first comes",
         {onboard, reader, other},
         {reader, onboard, other},
         {{"COM3", true}}},
        {"it goes again", {onboard, reader}, {reader, onboard}, {{"COM3", false}}},
        {"the onboard port goes", {reader}, {reader}, {{"COM2", false}}},
        {"the freed number goes to the next newcomer",
         {reader, other},
         {reader, other},
         {{"COM2", true}}},
        {"the reader goes, the other stays", {other}, {"", other}, {{"COM1", false}}},
        {"the reader comes back to the lowest free number",
         {other, reader},
         {reader, other},
         {{"COM1", true}}},
    };
    QHash<QString, int> numbers;
    QList<CommDeviceEntry> before;
    for (const auto& step : steps) {
        const auto entries = CommDeviceMap::numberStably(step.present, numbers);
        for (qsizetype i = 0; i < step.numbered.size(); ++i) {
            const auto port = static_cast<int>(i + 1);
            EXPECT_EQ(CommDeviceMap::deviceFor(port, entries), step.numbered[i])
                << step.what << ": COM" << port;
        }
        EXPECT_EQ(entries.size(), step.present.size()) << step.what;
        EXPECT_EQ(PortPresence::changes(before, entries), step.changes) << step.what;
        before = entries;
    }
}

TEST(CommDeviceMapTest, AScanReadsTheSystemsPortListOnce) {
    ScopedPorts unset(ScopedPorts::Unset{});
    forgetLastReader();
    ucCOMM link;
    const int before = CommDeviceMap::systemReads();
    // Port 1 first (nothing remembered), then the system's list; nothing answers.
    EXPECT_FALSE(link.AutoScan("NO SUCH READER", true, "19200"));
    EXPECT_EQ(CommDeviceMap::systemReads() - before, 1);
    forgetLastReader();
}
} // namespace
