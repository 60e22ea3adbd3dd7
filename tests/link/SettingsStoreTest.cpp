// The per-user store of the last port and speed.
#include "SettingsStore.h"

#include "ScanMemory.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {
QSettings userStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, SettingsStore::kApplicationTitle,
                     SettingsStore::kApplicationTitle);
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { forgetLastReader(); }
    void TearDown() override { forgetLastReader(); }
};

TEST_F(SettingsStoreTest, NamesAreFoundWhateverTheirLetterCase) {
    {
        auto s = userStore();
        s.setValue("tkl*482*/lastport", "3");
        s.setValue("Tkl*482*/LASTBAUDRATE", "9600");
    }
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
    keys.sort();
    // One entry per name, the hand-written spelling replaced.
    EXPECT_EQ(keys, (QStringList{"TKL*482*/LastBaudRate", "TKL*482*/LastPort"}));
    EXPECT_EQ(s.value("TKL*482*/LastPort").toString(), "5");
    EXPECT_EQ(SettingsStore::GetSetting("tkl*482*", "lastport", "1"), "5");
}
} // namespace
