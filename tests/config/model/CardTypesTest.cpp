#include "config/model/CardTypes.h"

#include "config/files/SettingsForReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What a stored card-type code stands for, enabled or disabled.
TEST(CardTypes, CodeToCard) {
    const struct {
        qint32 type;
        int card;
        bool disabled;
    } cases[] = {
        {1, 1, false},  {5, 5, false},    {0, 0, false},
        {6, 0, false},  {0x21, 0, false}, // high bits not all set: no card, not a disabled one
        {241, 1, true}, {245, 5, true},   {240, 0, true},
        {246, 0, true}, {255, 0, true}, // the empty entry
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardTypes::CardOf(c.type), c.card) << c.type;
        EXPECT_EQ(CardTypes::IsDisabled(c.type), c.disabled) << c.type;
    }
}

TEST(CardTypes, NamesAndSerialLengths) {
    EXPECT_STREQ(CardTypes::Name(1), "Mifare 1K");
    EXPECT_STREQ(CardTypes::Name(5), "EM125K");
    EXPECT_STREQ(CardTypes::Name(0), "");
    EXPECT_STREQ(CardTypes::Name(6), "");
    const int digits[] = {0, 8, 8, 14, 14, 10, 0};
    for (int card = 0; card <= 6; ++card)
        EXPECT_EQ(CardTypes::SerialDigits(card), digits[card]) << card;
}

TEST(CardTypes, SerialToBytes) {
    const struct {
        const char* digits;
        int count;
        QByteArray bytes;
    } cases[] = {
        {"0A1B2C3D", 7, QByteArray::fromHex("0A1B2C3D000000")},
        {"ABC", 4, QByteArray::fromHex("AB0C0000")}, // a last lone digit is a byte of its own
        {"", 2, QByteArray(2, '\0')},
        {"11223344556677889900", 7, QByteArray::fromHex("11223344556677")}, // cut to count
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardTypes::SerialToBytes(c.digits, c.count), c.bytes) << c.digits;
}

// A file bound for a reader names what it lacks or what the reader cannot take, and leaves the
// record as it was.
TEST(SettingsForReader, RefusesWhatIsMissingOrTooLarge) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray text;
        const char* named;
    } cases[] = {
        {"empty", "", "no [General] section"},
        {"incomplete", "[General]\r\nBaudrate=9600\r\n", "settings missing: Language"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        ReaderConfig cfg;
        cfg.Language = 7;
        bool autoRead = true;
        const QList<QByteArray> problems = LoadSettingsForReader(path, cfg, autoRead);
        ASSERT_EQ(problems.size(), 1) << c.name;
        EXPECT_TRUE(problems[0].contains(c.named)) << problems[0].constData();
        EXPECT_TRUE(problems[0].endsWith("nothing written")) << problems[0].constData();
        EXPECT_EQ(cfg.Language, 7);
    }
}

} // namespace
