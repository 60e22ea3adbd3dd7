// The per-user store of the last port and speed.
#include "link/SettingsStore.h"

#include "ScanMemory.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
// Returned by value although QSettings can't be copied: the object is built in place at the
// caller. Within one process, QSettings objects on the same file see each other's changes at once,
// so no sync is needed before GetSetting.
QSettings userStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, SettingsStore::kApplicationTitle,
                     SettingsStore::kStoreName);
}

// Clearing before each test covers entries left by a run that was cut short; clearing after keeps
// test values out of the user's store.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { forgetLastReader(); }
    void TearDown() override { forgetLastReader(); }
};

TEST_F(SettingsStoreTest, NamesAreFoundWhateverTheirLetterCase) {
    {
        auto s = userStore();
        // The two entries differ in the case of the section as well, so a lookup that settles on
        // one spelling of the section misses the other value.
        s.setValue("tkl*482*/lastport", "3");
        s.setValue("Tkl*482*/LASTBAUDRATE", "9600");
    }
    // The defaults differ from the stored values, so a missed lookup shows up as "1" or "19200".
    EXPECT_EQ(SettingsStore::GetSetting("TKL*482*", "LastPort", "1"), "3");
    EXPECT_EQ(SettingsStore::GetSetting("TKL*482*", "LastBaudRate", "19200"), "9600");
    EXPECT_EQ(SettingsStore::GetSetting("TKL*482*", "Other", "x"), "x");
    EXPECT_EQ(SettingsStore::GetSetting("OTHER", "LastPort", "1"), "1");
}

TEST_F(SettingsStoreTest, ValuesAreWrittenUnderExactlyTheGivenNames) {
    userStore().setValue("tkl*482*/lastport", "3");
    SettingsStore::SaveSetting("TKL*482*", "LastPort", "5");
    SettingsStore::SaveSetting("TKL*482*", "LastBaudRate", "4800");
    auto s = userStore();
    QStringList keys = s.allKeys();
    // Sorted so that the comparison doesn't depend on the order of the keys.
    keys.sort();
    // One entry per name, the hand-written spelling replaced.
    EXPECT_EQ(keys, (QStringList{"TKL*482*/LastBaudRate", "TKL*482*/LastPort"}));
    EXPECT_EQ(s.value("TKL*482*/LastPort").toString(), "5");
    EXPECT_EQ(SettingsStore::GetSetting("tkl*482*", "lastport", "1"), "5");
}
// The window writes its last configuration whole into TKL482.ini in the same folder; the
// remembered port must not live in that file.
TEST_F(SettingsStoreTest, ASettingsFileWrittenWholeBesideItLeavesTheStore) {
    SettingsStore::SaveSetting("TKL*482*", "LastPort", "3");
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/TKL482";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile kept(folder + "/TKL482.ini");
    // Truncating drops whatever the file held: a port kept there would be lost, and the lookup
    // below would give "1".
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kept.write("[General]\r\nFileVersion=1.1\r\nBaudrate=9600\r\n");
    kept.close();
    EXPECT_EQ(SettingsStore::GetSetting("TKL*482*", "LastPort", "1"), "3");
    kept.remove();
}

// What an earlier version kept in TKL482.ini is still found there, and never written to it.
TEST_F(SettingsStoreTest, EntriesOfTheEarlierFileAreStillRead) {
    QSettings earlier(QSettings::IniFormat, QSettings::UserScope, SettingsStore::kApplicationTitle,
                      SettingsStore::kApplicationTitle);
    earlier.setValue("TKL*482*/LastPort", "4");
    earlier.sync();
    EXPECT_EQ(SettingsStore::GetSetting("TKL*482*", "LastPort", "1"), "4");
    SettingsStore::SaveSetting("TKL*482*", "LastPort", "6");
    EXPECT_EQ(SettingsStore::GetSetting("TKL*482*", "LastPort", "1"), "6");
    // Rereads the file, so a 6 saved there by mistake would show.
    earlier.sync();
    EXPECT_EQ(earlier.value("TKL*482*/LastPort").toString(), "4");
    // The fixture clears only the store, so this file is cleaned up here. Syncing before the
    // removal leaves no pending change that could create it again.
    earlier.clear();
    earlier.sync();
    QFile::remove(earlier.fileName());
}
} // namespace
