// How each setting is coded in its registers: reads from an EEPROM image, writes as
// they reach a scripted reader.
#include "ConfigFixtures.h"
#include "Frames.h"
#include "LinkFixture.h"
#include "RecordingSink.h"
#include "config/reader/modTKL482.h"
#include "link/VexaFrame.h"

#include <algorithm>
#include <map>

namespace {
// Decoding runs from an image, as in a Quick read-all; no line involved.
class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_mod.InitTKL482(&m_sink, nullptr);
        m_mod.QuickMode = true;
        m_mod.ImageValid = true;
        m_mod.EEPROMImage.fill('\xFF');
    }
    void poke(int addr, const QByteArray& bytes) {
        for (int i = 0; i < bytes.size(); ++i)
            m_mod.EEPROMImage[addr + i] = bytes[i];
    }
    RecordingSink m_sink;
    modTKL482 m_mod;
};

TEST_F(DecodeTest, AnErasedReaderReadsAsTheFirstChoices) {
    // Every field starts away from what an erased reader gives, so each must be read.
    ReaderConfig got;
    got.BaudRate = got.Language = got.Delimiter = got.CardIDNumericSystem = 0;
    got.CardIDNumericSequence = got.EMCardIDNumericSequence = 0;
    got.DisplayCardType = got.CardSNConvert = got.UseRightKeypad = got.IDWithoutLeadingZeros = true;
    got.Prefix = got.Postfix = got.OnRemove = "x";
    got.Filter.fill({0, 0});
    got.Convert.fill({1, "x", "y"});
    ASSERT_TRUE(
        m_mod.GetBaudrate(got.BaudRate) && m_mod.GetLanguage(got.Language) &&
        m_mod.GetDelimiter(got.Delimiter) && m_mod.GetCardNumericSys(got.CardIDNumericSystem) &&
        m_mod.GetCardNumericSeq(got.CardIDNumericSequence) &&
        m_mod.GetEMCardNumericSeq(got.EMCardIDNumericSequence) &&
        m_mod.GetDisplayCardType(got.DisplayCardType) && m_mod.GetCardConvert(got.CardSNConvert) &&
        m_mod.GetUseRightKeypad(got.UseRightKeypad) &&
        m_mod.GetIDWithoutLeadingZeros(got.IDWithoutLeadingZeros) && m_mod.GetPrefix(got.Prefix) &&
        m_mod.GetPostfix(got.Postfix) && m_mod.GetOnRemove(got.OnRemove));
    for (int i = 0; i < ReaderConfig::kFilterCount; ++i)
        ASSERT_TRUE(m_mod.GetCardFilter(i, got.Filter[i])) << i;
    for (int n = 0; n < static_cast<int>(got.Convert.size()); ++n)
        ASSERT_TRUE(m_mod.GetCardInfo(n, got.Convert[n])) << n;
    EXPECT_EQ(got, ConfigFixtures::FactoryConfig());
}

TEST_F(DecodeTest, BaudRateCodes) {
    const std::pair<quint8, qint32> cases[] = {{4, 2400},  {5, 4800},  {6, 9600},   {7, 14400},
                                               {8, 19200}, {0, 19200}, {255, 19200}};
    for (const auto& [code, baud] : cases) {
        poke(209, QByteArray(1, static_cast<char>(code)));
        qint32 got = 0;
        ASSERT_TRUE(m_mod.GetBaudrate(got));
        EXPECT_EQ(got, baud) << int(code);
    }
}

TEST_F(DecodeTest, TruthKindsDifferOnlyInWhatCountsAsTrue) {
    struct Case {
        quint8 stored;
        bool kindA, kindB;
    };
    const Case cases[] = {
        {0, true, true}, {1, true, false}, {254, true, false}, {255, false, false}};
    for (const auto& c : cases) {
        poke(212, QByteArray(1, static_cast<char>(c.stored)));
        poke(214, QByteArray(1, static_cast<char>(c.stored)));
        bool a = !c.kindA, b = !c.kindB;
        ASSERT_TRUE(m_mod.GetDisplayCardType(a) && m_mod.GetUseRightKeypad(b));
        EXPECT_EQ(a, c.kindA) << int(c.stored);
        EXPECT_EQ(b, c.kindB) << int(c.stored);
    }
}

TEST_F(DecodeTest, TextRunsEndAtTheFirstZeroOrFF) {
    struct Case {
        QByteArray stored, text;
    };
    const Case cases[] = {{"AB\xFF"
                           "CD",
                           "AB"},
                          {QByteArray("AB\0CD", 5), "AB"},
                          {"0123456789ABCDEF", "0123456789ABCDEF"},
                          {"\xFF", ""},
                          {"\r\x01<", "\r\x01<"}};
    for (const auto& c : cases) {
        m_mod.EEPROMImage.fill('\xFF');
        poke(160, c.stored);
        QByteArray text;
        ASSERT_TRUE(m_mod.GetPrefix(text));
        EXPECT_EQ(text, c.text);
    }
    // The postfix run right behind a full prefix is not part of it.
    poke(160, "0123456789ABCDEF");
    poke(176, "XYZ");
    QByteArray text;
    m_mod.GetPrefix(text);
    EXPECT_EQ(text, "0123456789ABCDEF");
}

TEST_F(DecodeTest, CardRecords) {
    struct Case {
        QByteArray record;
        qint32 type;
        QByteArray cardSN;
    };
    const Case cases[] = {
        {QByteArray("\x01\x0A\x1B\x2C\x3D\x00\x00\x00", 8), 1, "0A1B2C3D"},
        {QByteArray("\x03\x01\x02\x03\x04\x05\x06\x07", 8), 3, "01020304050607"},
        {QByteArray("\x05\xAA\xBB\xCC\xDD\xEE\xFF\x00", 8), 5, "AABBCCDDEE"},
        // A disabled entry keeps its type byte and the S/N length of its card type.
        {QByteArray("\xF1\x0A\x1B\x2C\x3D\x4E\x00\x00", 8), 241, "0A1B2C3D"},
        {QByteArray("\xF3\x01\x02\x03\x04\x05\x06\x07", 8), 243, "01020304050607"},
        {QByteArray("\xF5\xAA\xBB\xCC\xDD\xEE\xFF\x00", 8), 245, "AABBCCDDEE"},
        // Types that name no card.
        {QByteArray("\xF0\x01\x02\x03\x04\x05\x06\x07", 8), 240, ""},
        {QByteArray("\xF6\x01\x02\x03\x04\x05\x06\x07", 8), 240, ""},
        {QByteArray("\x07\x01\x02\x03\x04\x05\x06\x07", 8), 240, ""},
        {QByteArray("\x31\x01\x02\x03\x04\x05\x06\x07", 8), 240, ""},
        {QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07", 8), 240, ""},
        // An empty entry has no output, whatever text is left in its output registers.
        {QByteArray("\xFF\x01\x02\x03\x04\x05\x06\x07", 8), 255, ""},
    };
    poke(256 + 16 * 2, "OUT\xFF");
    for (const auto& c : cases) {
        poke(16, c.record);
        CardConvert entry;
        ASSERT_TRUE(m_mod.GetCardInfo(2, entry));
        const QByteArray output = c.type == 255 ? "" : "OUT";
        EXPECT_EQ(entry, (CardConvert{c.type, c.cardSN, output})) << c.type;
    }
    CardConvert untouched{9, "9", "9"};
    EXPECT_FALSE(m_mod.GetCardInfo(16, untouched));
    EXPECT_EQ(untouched, (CardConvert{9, "9", "9"}));
}

TEST_F(DecodeTest, FiltersAreClampedToTheirCardType) {
    struct Case {
        int index;
        quint8 start, length;
        CardFilter expected;
    };
    const Case cases[] = {{0, 3, 4, {3, 4}},   {0, 9, 4, {1, 4}},   {0, 5, 10, {5, 4}},
                          {7, 2, 17, {2, 17}}, {7, 2, 18, {2, 17}}, {9, 0, 0, {0, 15}},
                          {4, 10, 1, {10, 1}}};
    for (const auto& c : cases) {
        const int addr = c.index < 5 ? 224 + 2 * c.index : 144 + 2 * (c.index - 5);
        poke(addr, QByteArray(1, static_cast<char>(c.start)) + static_cast<char>(c.length));
        CardFilter f;
        ASSERT_TRUE(m_mod.GetCardFilter(c.index, f));
        EXPECT_EQ(f, c.expected) << c.index << " " << int(c.start) << " " << int(c.length);
    }
}

TEST_F(DecodeTest, ImageReadsRefuseAddressesOutsideTheEeprom) {
    quint8 b = 7;
    EXPECT_FALSE(m_mod.ReadByte(512, b));
    EXPECT_FALSE(m_mod.ReadByte(-1, b));
    EXPECT_EQ(b, 7);
    QByteArray buffer(4, 'x');
    EXPECT_FALSE(m_mod.ReadBlock(510, buffer));
    EXPECT_FALSE(m_mod.ReadBlock(0, buffer, 4, 1));
    EXPECT_EQ(buffer, "xxxx");
}

// Encoding, as the writes reach the line.
class EncodeTest : public LinkFixture {
protected:
    void SetUp() override {
        open();
        m_mod.InitTKL482(&m_sink, &m_link);
        m_peer.respond = [this](const QByteArray& frame) {
            // "C" address "," value checksum: acknowledge and remember.
            const QByteArray text = frame.mid(1, frame.size() - 4);
            const auto comma = text.indexOf(',');
            m_writes.push_back({text.mid(1, comma - 1).toInt(nullptr, 16),
                                static_cast<quint8>(text.mid(comma + 1).toUInt(nullptr, 16))});
            return QByteArray("\x02"
                              "A\r");
        };
    }
    using Writes = std::vector<std::pair<int, quint8>>;
    static Writes run(int addr, const QByteArray& bytes) {
        Writes w;
        for (int i = 0; i < bytes.size(); ++i)
            w.push_back({addr + i, static_cast<quint8>(bytes[i])});
        return w;
    }

    RecordingSink m_sink;
    modTKL482 m_mod;
    Writes m_writes;
};

TEST_F(EncodeTest, TextRunsWriteUpToTheirTerminator) {
    struct Case {
        QByteArray text;
        Writes expected;
    };
    const Case cases[] = {
        {"ABC", run(160, "ABC\xFF")},
        {"", run(160, "\xFF")},
        {"0123456789ABCDEFGHIJ", run(160, "0123456789ABCDEF")}, // cut to 16, no terminator
        {QByteArray("AB\0CD", 5), run(160, QByteArray("AB\0", 3))},
    };
    for (const auto& c : cases) {
        m_writes.clear();
        EXPECT_TRUE(m_mod.SetPrefix(c.text));
        EXPECT_EQ(m_writes, c.expected) << c.text.constData();
    }
}

TEST_F(EncodeTest, SingleRegisterSettings) {
    EXPECT_TRUE(m_mod.SetBaudrate(19200));
    EXPECT_TRUE(m_mod.SetBaudrate(14400));
    EXPECT_TRUE(m_mod.SetDisplayCardType(true));
    EXPECT_TRUE(m_mod.SetUseRightKeypad(false));
    EXPECT_TRUE(m_mod.SetLanguage(3));
    EXPECT_EQ(m_writes, (Writes{{209, 0xFF}, {209, 7}, {212, 0}, {214, 0xFF}, {210, 3}}));
}

TEST_F(EncodeTest, ValuesThatDoNotFitAreRefusedWhole) {
    EXPECT_FALSE(m_mod.SetLanguage(300));
    EXPECT_FALSE(m_mod.SetCardNumericSeq(-1));
    EXPECT_FALSE(m_mod.SetCardInfo(0, {1, "0102030405060708", "X"}));
    EXPECT_FALSE(m_mod.SetCardInfo(0, {256, "01020304", "X"}));
    EXPECT_TRUE(m_writes.empty());
    ASSERT_EQ(m_sink.lines.size(), 4u);
    EXPECT_TRUE(m_sink.lines[0].contains("Language") && m_sink.lines[0].contains("300"));
    EXPECT_TRUE(m_sink.lines[1].contains("CardIDNumericSequence") &&
                m_sink.lines[1].contains("-1"));
    EXPECT_TRUE(m_sink.lines[2].contains("0102030405060708"));
}

TEST_F(EncodeTest, FiltersAreClampedInPlaceBeforeWriting) {
    CardFilter a{9, 4};
    CardFilter b{5, 10};
    EXPECT_TRUE(m_mod.SetCardFilter(0, a));
    EXPECT_TRUE(m_mod.SetCardFilter(6, b));
    EXPECT_EQ(a, (CardFilter{1, 4}));
    EXPECT_EQ(b, (CardFilter{5, 6}));
    EXPECT_EQ(m_writes, (Writes{{224, 1}, {225, 4}, {146, 5}, {147, 6}}));
}

// A length the clamp leaves negative is refused by name, nothing written and the filter as it
// was; one the clamp mends is written mended.
TEST_F(EncodeTest, ANegativeFilterLengthNeverReachesTheReader) {
    struct Case {
        CardFilter filter;
        bool written;
        CardFilter after;
    };
    const Case cases[] = {
        {{3, -2}, false, {3, -2}}, {{5, -4}, false, {5, -4}}, {{1, -1}, true, {1, 8}},
        {{3, -5}, true, {3, 6}},   {{3, 0}, true, {3, 0}},
    };
    for (const auto& c : cases) {
        m_writes.clear();
        m_sink.lines.clear();
        CardFilter f = c.filter;
        EXPECT_EQ(m_mod.SetCardFilter(0, f), c.written) << c.filter.Start << "," << c.filter.Length;
        EXPECT_EQ(f, c.after);
        if (c.written) {
            EXPECT_EQ(m_writes, (Writes{{224, static_cast<quint8>(c.after.Start)},
                                        {225, static_cast<quint8>(c.after.Length)}}));
            EXPECT_TRUE(m_sink.lines.empty());
        } else {
            EXPECT_TRUE(m_writes.empty());
            ASSERT_EQ(m_sink.lines.size(), 1u);
            EXPECT_TRUE(m_sink.lines[0].startsWith(
                "Filter_Length(1) - " + QByteArray::number(c.filter.Length) + " refused"))
                << m_sink.lines[0].constData();
        }
    }
}

TEST_F(EncodeTest, CardRecordAndItsOutputText) {
    EXPECT_TRUE(m_mod.SetCardInfo(1, {1, "0A1B2C3D", "Hi"}));
    Writes expected = run(8, QByteArray("\x01\x0A\x1B\x2C\x3D\x00\x00\x00", 8));
    const Writes text = run(256 + 16, "Hi\xFF");
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(m_writes, expected);

    // A disabled entry goes out as it reads back: its type byte and its card's S/N.
    m_writes.clear();
    EXPECT_TRUE(m_mod.SetCardInfo(1, {245, "0011223344", ""}));
    expected = run(8, QByteArray("\xF5\x00\x11\x22\x33\x44\x00\x00", 8));
    expected.push_back({256 + 16, 0xFF});
    EXPECT_EQ(m_writes, expected);
}
// Register reads, as they reach a scripted reader that answers a B with whatever the test
// says: one answer alone proves nothing, since a flipped address bit makes the reader answer
// for another register with a good checksum.
class ConfirmedReadTest : public LinkFixture {
protected:
    void SetUp() override {
        open();
        m_link.CommandInterval = 0;
        m_mod.InitTKL482(&m_sink, &m_link);
        m_peer.respond = [this](const QByteArray& frame) {
            const QByteArray text = frame.mid(1, frame.size() - 2);
            if (!text.startsWith('B'))
                return QByteArray();
            const int addr = text.mid(1).toInt(nullptr, 16);
            const int n = m_asked[addr]++;
            const std::vector<quint8>& script = m_answers[addr];
            const quint8 value =
                script.empty() ? 0xFF : script[std::min<std::size_t>(n, script.size() - 1)];
            return tkl482::test::framed(tkl482::test::withChecksum("A" + VexaFrame::Hex(value)));
        };
    }

    RecordingSink m_sink;
    modTKL482 m_mod;
    std::map<int, std::vector<quint8>>
        m_answers; // per register: the answers in turn, the last repeated
    std::map<int, int> m_asked;
};

// The first answer names another register's value; the read takes the two that agree.
TEST_F(ConfirmedReadTest, AFirstAnswerThatDisagreesIsNotTaken) {
    struct Case {
        std::vector<quint8> answers;
        qint32 language;
        int asked;
    };
    const Case cases[] = {
        {{0x07, 0x03}, 3, 3},       // 07 03 03
        {{0x07, 0x05, 0x03}, 3, 4}, // 07 05 03 03
        {{0x03}, 3, 2},             // agreeing at once: two reads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        m_asked.clear();
        m_answers[210] = c.answers;
        qint32 language = -1;
        ASSERT_TRUE(m_mod.GetLanguage(language));
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(m_asked[210], c.asked);
    }
}

// A reader whose answers never agree gives an error naming the register, and the record it was
// read into keeps what it held.
TEST_F(ConfirmedReadTest, AnswersThatNeverAgreeLeaveTheRecordUntouched) {
    QSignalSpy errors(&m_link, &ucCOMM::OnError);
    // Entry 3's record starts at 16; its third byte never reads the same twice.
    m_answers[16] = {0x01};
    m_answers[17] = {0x0A};
    m_answers[18] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    CardConvert entry{9, "9", "9"};
    EXPECT_FALSE(m_mod.GetCardInfo(2, entry));
    EXPECT_EQ(entry, (CardConvert{9, "9", "9"}));
    EXPECT_EQ(m_asked[18], 4);
    EXPECT_EQ(m_asked.count(19), 0u); // nothing read past it
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toByteArray(), "GetRegister - Reg=18, Err=the reads do not agree");

    // The same for a single setting.
    m_answers[210] = {0x01, 0x02, 0x03, 0x04, 0x05};
    qint32 language = 77;
    EXPECT_FALSE(m_mod.GetLanguage(language));
    EXPECT_EQ(language, 77);
}
} // namespace
