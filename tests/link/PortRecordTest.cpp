// What a holder of a port leaves the next one: a port counts as left in step only when its last
// holder said so on letting go, and only for the device that was there then.
#include "link/PortRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class PortRecordTest : public ::testing::Test {
protected:
    PortRecordTest() {
        m_previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    ~PortRecordTest() override { qputenv("XDG_RUNTIME_DIR", m_previous); }

    // A file standing for a device node.
    QString device(const QString& name) {
        const QString path = m_devices.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return PortRecord::DeviceKey(path);
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_devices;
    QByteArray m_previous;
};

TEST_F(PortRecordTest, OnlyAHolderThatLetGoInStepLeavesThePortInStep) {
    const QString key = device("ttyUSB0");
    EXPECT_FALSE(PortRecord::LeftInStep(key)); // never held: unknown
    PortRecord::Hold(key);
    EXPECT_FALSE(PortRecord::LeftInStep(key)); // held, or its holder died holding it
    PortRecord::Leave(key, false);
    EXPECT_FALSE(PortRecord::LeftInStep(key)); // let go with replies owed
    PortRecord::Leave(key, true);
    EXPECT_TRUE(PortRecord::LeftInStep(key));
    PortRecord::Hold(key);
    EXPECT_FALSE(PortRecord::LeftInStep(key));
    EXPECT_FALSE(PortRecord::LeftInStep(QString()));
}

TEST_F(PortRecordTest, AnotherDeviceAtTheSamePathIsNotTheOneLeftInStep) {
    const QString key = device("pts-7");
    PortRecord::Leave(key, true);
    ASSERT_TRUE(PortRecord::LeftInStep(key));
    // The node made again, as for the next pseudo-terminal of that number or a replugged adapter.
    QThread::msleep(20);
    QFile::remove(key);
    device("pts-7");
    EXPECT_FALSE(PortRecord::LeftInStep(key));
}

TEST_F(PortRecordTest, ASymlinkAndItsTargetShareOneRecord) {
    const QString key = device("ttyS3");
    const QString link = m_devices.filePath("reader");
    ASSERT_TRUE(QFile::link(key, link));
    EXPECT_EQ(PortRecord::DeviceKey(link), key);
    PortRecord::Leave(PortRecord::DeviceKey(link), true);
    EXPECT_TRUE(PortRecord::LeftInStep(key));
}

} // namespace
