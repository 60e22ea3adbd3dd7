// The EEPROM file: created erased, and replaced whole on every write.
#include "RawPort.h"
#include "SimProcess.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using tkl482::test::SimProcess;

namespace {

ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SimEepromFile, IsCreatedErased) {
    QTemporaryDir store;
    const QString eeprom = store.filePath("eeprom.bin");
    SimProcess sim({"--eeprom", eeprom});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    EXPECT_EQ(contents(eeprom), QByteArray(512, '\xFF'));
}

TEST(SimEepromFile, RefusesAFileOfTheWrongSize) {
    QTemporaryDir store;
    const QString eeprom = store.filePath("eeprom.bin");
    QFile file(eeprom);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, '\0'));
    file.close();
    SimProcess sim;
    EXPECT_FALSE(sim.start({"--eeprom", eeprom}));
    EXPECT_EQ(contents(eeprom).size(), 100) << "a foreign file must stay untouched";
}

TEST(SimEepromFile, EveryWriteReplacesTheWholeFile) {
    QTemporaryDir store;
    const QString eeprom = store.filePath("eeprom.bin");
    SimProcess sim({"--eeprom", eeprom, "--baud", "19200"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(sim.linkPath().toStdString(), 19200);

    // A watcher reads the file over and over while the reader writes: it must only ever see
    // complete images.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread watcher([&] {
        while (!done) {
            const QByteArray image = contents(eeprom);
            if (image.size() != 512) {
                ++torn;
            }
            ++reads;
        }
    });
    ino_t previous = inodeOf(eeprom);
    int renamed = 0;
    for (int value = 0; value < 64; ++value) {
        char text[16];
        std::snprintf(text, sizeof text, "C%02X,%02X", value, value);
        ASSERT_EQ(port.ask(withChecksum(text)), framed("A"));
        const ino_t now = inodeOf(eeprom);
        renamed += now != previous;
        previous = now;
    }
    done = true;
    watcher.join();

    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(renamed, 64) << "each save must be a new file moved over the old one";
    const QByteArray image = contents(eeprom);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(image[i]), i);
    }
    EXPECT_EQ(QDir(store.path()).entryList(QDir::Files), QStringList{"eeprom.bin"})
        << "no temporary files may be left behind";
}

// A write the file cannot take is refused, and the reader goes on with the byte it had: its
// reads and dumps never show a value that was not stored.
TEST(SimEepromFile, AWriteThatCannotBeSavedChangesNothing) {
    QTemporaryDir store;
    const QString eeprom = store.filePath("eeprom.bin");
    SimProcess sim({"--eeprom", eeprom, "--baud", "19200"});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    RawPort port(sim.linkPath().toStdString(), 19200);
    ASSERT_EQ(port.ask(withChecksum("C012C,41")), framed("A"));

    // A folder where the file was: nothing, not even the superuser, can rename a file over it.
    ASSERT_TRUE(QFile::remove(eeprom));
    ASSERT_TRUE(QDir(store.path()).mkpath("eeprom.bin/kept"));
    EXPECT_EQ(port.ask(withChecksum("C012C,5A")), framed("N05"));
    EXPECT_EQ(port.ask("B012C"), framed(withChecksum("A41")));
    port.send("\x02Y\r");
    const std::string image = port.receive(512);
    ASSERT_EQ(image.size(), 512u);
    EXPECT_EQ(static_cast<unsigned char>(image[300]), 0x41);
    EXPECT_EQ(sim.ok("get 300"), QString("41"));
    EXPECT_EQ(sim.writes(), QList<int>{300}) << "the refused write is no write";
    EXPECT_EQ(QDir(store.path()).entryList(QDir::Files), QStringList{})
        << "no temporary files may be left behind";

    // Once the file can be saved again, writes go through.
    ASSERT_TRUE(QDir(eeprom).removeRecursively());
    EXPECT_EQ(port.ask(withChecksum("C012C,5A")), framed("A"));
    EXPECT_EQ(static_cast<unsigned char>(contents(eeprom).at(300)), 0x5A);
}

} // namespace
