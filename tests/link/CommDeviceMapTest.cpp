// The system's port list: its order, and how often a scan reads it.
#include "CommDeviceMap.h"

#include "ScanMemory.h"
#include "SettingsStore.h"
#include "ucCOMM.h"

#include <gtest/gtest.h>
#include <optional>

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

// Restores TKL482_PORTS after a test that needs it unset.
class WithoutPortsVariable {
public:
    WithoutPortsVariable() {
        if (qEnvironmentVariableIsSet("TKL482_PORTS"))
            m_previous = qgetenv("TKL482_PORTS");
        qunsetenv("TKL482_PORTS");
    }
    ~WithoutPortsVariable() {
        if (m_previous)
            qputenv("TKL482_PORTS", *m_previous);
    }

private:
    std::optional<QByteArray> m_previous;
};

TEST(CommDeviceMapTest, AScanReadsTheSystemsPortListOnce) {
    WithoutPortsVariable unset;
    forgetLastReader();
    ucCOMM link;
    const int before = CommDeviceMap::systemReads();
    // Port 1 first (nothing remembered), then the system's list; nothing answers.
    EXPECT_FALSE(link.AutoScan("NO SUCH READER", true, "19200"));
    EXPECT_EQ(CommDeviceMap::systemReads() - before, 1);
    forgetLastReader();
}
} // namespace
