// Rules of the configuration window that need no widget.
#include "app/WindowRules.h"

#include "config/reader/ReaderSession.h"

#include <QColor>
#include <QTest>

using namespace WindowRules;

namespace {
// The three numbers of an entry all differ, so a mix-up of them shows in a result: "9600" sits at
// index 2, has code 6 and reads as 9600.
const QList<ComboEntry> kBaud = {{"2400", 4}, {"4800", 5}, {"9600", 6}, {"14400", 7}, {"19200", 8}};
// Codes equal indexes up to Spanish. USA breaks the pattern with code 255 at index 5, and 255 is
// also the code that marks the fallback entry in the selectCombo rows.
const QList<ComboEntry> kLanguage = {{"Japan", 0},       {"France", 1},  {"Germany", 2},
                                     {"English(UK)", 3}, {"Spanish", 4}, {"USA", 255}};
// Code 255 stands first and last, so a search for 255 (index 0) and the fallback to a default
// (index 2) give different answers.
const QList<ComboEntry> kTwoDefaults = {{"A", 255}, {"B", 0}, {"C", 255}};
} // namespace

// Lets test columns and QFETCH carry the list inside a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<WindowRules::ComboEntry>)

class WindowRulesTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls a _data slot before the slot of the same name, then runs that slot once for each
    // row. QFETCH finds a column by its name and needs the exact type declared here.
    void captionCarriesTheVersion_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("caption");
        QTest::newRow("2.0.0") << 2 << 0 << 0 << "TKL-482 - V2.0R0";
        // Neither minor nor revision is padded: 1, 2, 34 gives V1.2R34, not V1.02R34.
        QTest::newRow("1.2.34") << 1 << 2 << 34 << "TKL-482 - V1.2R34";
        QTest::newRow("two digits") << 10 << 12 << 7 << "TKL-482 - V10.12R7";
    }
    void captionCarriesTheVersion() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, caption);
        QCOMPARE(Caption(QStringLiteral("TKL-482"), major, minor, revision), caption);
    }

    // The rows ask for the word DIAGNOSE in any case and anywhere inside a single argument.
    void testModeFromTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("testMode");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("/diagnose") << QStringList{"/diagnose"} << true;
        QTest::newRow("inside a word") << QStringList{"xDiagNosex"} << true;
        QTest::newRow("among others") << QStringList{"-a", "DIAGNOSE", "-b"} << true;
        // Arguments are looked at one by one: joined together, these two would spell the word and
        // wrongly turn test mode on.
        QTest::newRow("split in two arguments") << QStringList{"DIAG", "NOSE"} << false;
        QTest::newRow("split by a blank in one") << QStringList{"DIAG NOSE"} << false;
        QTest::newRow("other word") << QStringList{"DIAGNOS"} << false;
    }
    void testModeFromTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, testMode);
        QCOMPARE(IsTestMode(arguments), testMode);
    }

    // The number is the decimal after V plus the revision divided by 100000: V1.01R5 gives 1.01 +
    // 0.00005 = 1.01005. The option limits further down are compared with numbers on this scale.
    void firmwareVersionNumber_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<double>("number");
        QTest::newRow("V1.01R5") << QByteArray("V1.01R5") << 1.01005;
        QTest::newRow("lower case") << QByteArray("v1.01r7") << 1.01007;
        QTest::newRow("no revision") << QByteArray("V2.1") << 2.1;
        // Without a V part only the revision counts: 12 / 100000 = 0.00012.
        QTest::newRow("no V") << QByteArray("R12") << 0.00012;
        QTest::newRow("nothing") << QByteArray("") << 0.0;
        QTest::newRow("trailing text") << QByteArray("V1.0R0beta") << 1.0;
    }
    void firmwareVersionNumber() {
        QFETCH(QByteArray, version);
        QFETCH(double, number);
        // The sum of decimal fractions is not exact in a double, hence a tolerance. It stays far
        // below one revision step (0.00001), so neighbouring revisions cannot pass for each other.
        QVERIFY(qAbs(FirmwareVersionNumber(version) - number) < 1e-12);
    }

    // Rows sit on both sides of each limit. For ROM-T1253 leading zeros start at V1.01R4 and the
    // None delimiter at V1.01R5; for other serial numbers None starts only at V1.01R7.
    void optionsOfNewerFirmware_data() {
        QTest::addColumn<QByteArray>("romSN");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("leadingZeros");
        QTest::addColumn<bool>("none");
        QTest::newRow("T1253 V1.01R3")
            << QByteArray("ROM-T1253") << QByteArray("V1.01R3") << false << false;
        QTest::newRow("T1253 V1.01R4")
            << QByteArray("ROM-T1253") << QByteArray("V1.01R4") << true << false;
        QTest::newRow("T1253 V1.01R5")
            << QByteArray("ROM-T1253") << QByteArray("V1.01R5") << true << true;
        QTest::newRow("other V1.01R5")
            << QByteArray("ROM-T9999") << QByteArray("V1.01R5") << true << false;
        QTest::newRow("other V1.01R6")
            << QByteArray("ROM-T9999") << QByteArray("V1.01R6") << true << false;
        QTest::newRow("other V1.01R7")
            << QByteArray("ROM-T9999") << QByteArray("V1.01R7") << true << true;
        // In lower case the serial number no longer counts as ROM-T1253, so the later limit for
        // None applies and V1.01R5 is too old.
        QTest::newRow("serial compared exactly")
            << QByteArray("rom-t1253") << QByteArray("V1.01R5") << true << false;
        // The part after V is a decimal number, so V1.1R0 is 1.1 and lies above 1.01007 although
        // its revision is 0.
        QTest::newRow("V1.1R0") << QByteArray("ROM-T0001") << QByteArray("V1.1R0") << true << true;
    }
    void optionsOfNewerFirmware() {
        QFETCH(QByteArray, romSN);
        QFETCH(QByteArray, version);
        QFETCH(bool, leadingZeros);
        QFETCH(bool, none);
        // The limits are tested with the parser's own doubles, not with literals, so a rounding
        // difference exactly at a limit, such as V1.01R4, would show here.
        const double number = FirmwareVersionNumber(version);
        QCOMPARE(LeadingZerosOffered(number), leadingZeros);
        QCOMPARE(NoneDelimiterOffered(romSN, number), none);
    }

    // The colour travels as an int, so LogColour needs no metatype declaration for the column.
    void logColourByOutcomeMark_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("colour");
        const int black = int(LogColour::Black), blue = int(LogColour::Blue),
                  red = int(LogColour::Red);
        QTest::newRow("OK") << QByteArray("Step 8.00 - SetCardConvert OK") << blue;
        QTest::newRow("NG") << QByteArray("Step 8.00 - SetCardConvert NG") << red;
        QTest::newRow("progress") << QByteArray("Step 7.50 - SetCardConvert...") << black;
        QTest::newRow("lower-case ok") << QByteArray("all fine ok") << blue;
        QTest::newRow("mixed-case Ng") << QByteArray("went Ng") << red;
        QTest::newRow("OK!") << QByteArray("Save TKL482 Info To File OK!") << blue;
        QTest::newRow("NG!") << QByteArray("Open TKL482 Info From File NG!") << red;
        // When both marks occur, OK wins, even though NG comes first in the text.
        QTest::newRow("both marks") << QByteArray("Read NG then Write OK") << blue;
        // The mark needs a blank before it; letters at the very start of a message do not count.
        QTest::newRow("OKAY without a blank") << QByteArray("OKAY") << black;
        // "Language" contains "ng", so a search without the leading blank would turn this line
        // red.
        QTest::newRow("no mark") << QByteArray("Language not found!") << black;
        QTest::newRow("empty") << QByteArray() << black;
    }
    void logColourByOutcomeMark() {
        QFETCH(QByteArray, message);
        QFETCH(int, colour);
        QCOMPARE(int(MessageColour(message)), colour);
    }

    void logColourValues() {
        // qRgb sets alpha to 255, so these comparisons also require opaque colours.
        QCOMPARE(ColourValue(LogColour::Black), qRgb(0, 0, 0));
        QCOMPARE(ColourValue(LogColour::Blue), qRgb(0, 0, 255));
        QCOMPARE(ColourValue(LogColour::Red), qRgb(255, 0, 0));
    }

    void contrastOfColours() {
        // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: white on black
        // gives 1.05 / 0.05 = 21, the largest possible value.
        QCOMPARE(ContrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0);
        QCOMPARE(ContrastRatio(qRgb(80, 80, 80), qRgb(80, 80, 80)), 1.0);
        // Pure blue has a luminance of 0.0722, so against white the ratio is 1.05 / 0.1222, about
        // 8.59.
        QVERIFY(qAbs(ContrastRatio(qRgb(0, 0, 255), qRgb(255, 255, 255)) - 8.59) < 0.01);
    }

    // OK and NG lines stand out from the log's background in light and dark palettes; on white
    // they keep their classic colours, and plain lines take the palette's text colour.
    void logColoursReadOnEveryBackground_data() {
        QTest::addColumn<QRgb>("text");
        QTest::addColumn<QRgb>("base");
        QTest::newRow("white") << qRgb(0, 0, 0) << qRgb(255, 255, 255);
        QTest::newRow("light grey") << qRgb(0, 0, 0) << qRgb(0xE0, 0xE0, 0xE0);
        // Classic red reaches a ratio of only about 2.2 on silver, so this row forces a different
        // shade on a light background too.
        QTest::newRow("silver") << qRgb(0, 0, 0) << qRgb(0xC0, 0xC0, 0xC0);
        QTest::newRow("Fusion dark") << qRgb(255, 255, 255) << qRgb(0x2A, 0x2A, 0x2A);
        QTest::newRow("dark grey") << qRgb(0xE0, 0xE0, 0xE0) << qRgb(0x35, 0x35, 0x35);
        // Classic blue on black gives 0.1222 / 0.05, about 2.4. That is below the required 3.0, so
        // it has to be lightened.
        QTest::newRow("black") << qRgb(255, 255, 255) << qRgb(0, 0, 0);
        QTest::newRow("dark blue") << qRgb(255, 255, 255) << qRgb(0x10, 0x18, 0x40);
    }
    void logColoursReadOnEveryBackground() {
        QFETCH(QRgb, text);
        QFETCH(QRgb, base);
        QCOMPARE(ColourOn(LogColour::Black, text, base), text);
        for (const LogColour mark : {LogColour::Blue, LogColour::Red}) {
            const QRgb shown = ColourOn(mark, text, base);
            QVERIFY2(ContrastRatio(shown, base) >= 3.0, qPrintable(QColor(shown).name()));
            // Both classic colours already pass on white, blue with about 8.6 and red with about
            // 4.0, so there is no reason to change them there.
            if (base == qRgb(255, 255, 255))
                QCOMPARE(shown, ColourValue(mark));
            // The four dark rows fall below 0.05; the lightest of them, 0x35 grey, has a luminance
            // of about 0.036. Silver and the lighter backgrounds lie far above it.
            if (Luminance(base) < 0.05) // dark: a lighter shade than the classic one
                QVERIFY(Luminance(shown) > Luminance(ColourValue(mark)));
        }
        // One shade used for both marks could pass the contrast checks above, yet success and
        // failure would look alike.
        QVERIFY(ColourOn(LogColour::Blue, text, base) != ColourOn(LogColour::Red, text, base));
    }

    // Hours, minutes and seconds are padded to two digits, so the stamp is always 11 characters
    // long. The window tests rely on that width: messages() cuts each log line with mid(11).
    void timeStampIsTwentyFourHour() {
        QCOMPARE(TimeStamp(QTime(9, 5, 7)), QStringLiteral("09:05:07 - "));
        QCOMPARE(TimeStamp(QTime(23, 59, 0)), QStringLiteral("23:59:00 - "));
    }

    // A value may match an entry's code or the number in its text. Without a match the current
    // selection stays; if there is none (-1), the last entry with code 255 is taken, and failing
    // that the index remains -1. found tells a real match from such a fallback.
    void selectCombo_data() {
        QTest::addColumn<QList<ComboEntry>>("entries");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("found");
        QTest::newRow("baud by code") << kBaud << 4 << 6 << 2 << true;
        QTest::newRow("baud by number") << kBaud << 4 << 9600 << 2 << true;
        QTest::newRow("baud unknown keeps") << kBaud << 3 << 38400 << 3 << false;
        QTest::newRow("baud unknown, none selected, no default")
            << kBaud << -1 << 38400 << -1 << false;
        QTest::newRow("language by code") << kLanguage << -1 << 2 << 2 << true;
        QTest::newRow("language 255") << kLanguage << 0 << 255 << 5 << true;
        QTest::newRow("unknown, none selected: default") << kLanguage << -1 << 7 << 5 << false;
        // Index 0 is a valid selection and must not be mistaken for "none selected", or USA would
        // replace Japan here.
        QTest::newRow("unknown, Japan selected: stays") << kLanguage << 0 << 7 << 0 << false;
        QTest::newRow("last of two defaults") << kTwoDefaults << -1 << 9 << 2 << false;
        // 255 is looked up like any other value, from the front, so the result is index 0 with
        // found true. Only the fallback takes the last one.
        QTest::newRow("first match wins") << kTwoDefaults << -1 << 255 << 0 << true;
        QTest::newRow("empty list") << QList<ComboEntry>{} << -1 << 1 << -1 << false;
    }
    void selectCombo() {
        QFETCH(QList<ComboEntry>, entries);
        QFETCH(int, current);
        QFETCH(int, value);
        QFETCH(int, index);
        QFETCH(bool, found);
        const ComboChoice choice = SelectComboIndex(entries, current, value);
        QCOMPARE(choice.index, index);
        QCOMPARE(choice.found, found);
    }

    // fromList chooses between the number in the entry's text and its code: index 3 of the baud
    // list gives 14400 or 7.
    void comboItemValue_data() {
        QTest::addColumn<QList<ComboEntry>>("entries");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<bool>("has");
        QTest::addColumn<int>("value");
        QTest::newRow("baud number") << kBaud << 3 << true << true << 14400;
        QTest::newRow("baud code") << kBaud << 3 << false << true << 7;
        QTest::newRow("language code") << kLanguage << 5 << false << true << 255;
        // The 0 in the last column is a filler; the value is compared only when one is expected.
        QTest::newRow("no selection") << kBaud << -1 << true << false << 0;
        // Index 0 is already out of range in an empty list, so there is no value instead of a read
        // past the end.
        QTest::newRow("empty list") << QList<ComboEntry>{} << 0 << false << false << 0;
    }
    void comboItemValue() {
        QFETCH(QList<ComboEntry>, entries);
        QFETCH(int, current);
        QFETCH(bool, fromList);
        QFETCH(bool, has);
        QFETCH(int, value);
        const auto v = ComboItemValue(entries, current, fromList);
        QCOMPARE(v.has_value(), has);
        // Reading an empty optional is undefined, so the value is compared only in rows that
        // expect one.
        if (has)
            QCOMPARE(*v, value);
    }

    // Positions count from 1 and the result has to stay within 1 to max. A start outside is moved
    // to the nearer end, a length past the end is cut, and a negative length means "up to the
    // end": start 3 of 14 gives 14 - 3 + 1 = 12.
    void pickerFilterFollowsThePicker_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("shownStart");
        QTest::addColumn<int>("shownLength");
        QTest::newRow("inside") << 2 << 5 << 8 << 2 << 5;
        QTest::newRow("negative length") << 1 << -3 << 8 << 1 << 8;
        QTest::newRow("negative length from 3") << 3 << -1 << 14 << 3 << 12;
        QTest::newRow("too long") << 4 << 20 << 10 << 4 << 7;
        QTest::newRow("start beyond") << 30 << 2 << 18 << 18 << 1;
        QTest::newRow("start beyond, length past the end") << 9 << 4 << 8 << 8 << 1;
        // Raising the start to 1 does not shorten the filter; the length stays 3.
        QTest::newRow("start zero") << 0 << 3 << 8 << 1 << 3;
        QTest::newRow("negative start") << -2 << 4 << 8 << 1 << 4;
        // With a negative length a start beyond the end falls back to the whole range, 1 and 8.
        // With a positive length the same start would become the last position, 8 and 1.
        QTest::newRow("negative length, start beyond") << 9 << -4 << 8 << 1 << 8;
    }
    void pickerFilterFollowsThePicker() {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, max);
        QFETCH(int, shownStart);
        QFETCH(int, shownLength);
        const CardFilter f = PickerFilter({start, length}, max);
        QCOMPARE(f.Start, shownStart);
        QCOMPARE(f.Length, shownLength);
    }

    // A CR read from a reader's table would keep the window's configuration from being saved
    // or kept at close: it is left out, entry by entry, and said so. LF stays.
    void carriageReturnsLeaveTheOutputs() {
        ReaderConfig cfg;
        cfg.Convert[0] = {1, "1A2B3C4D", "A\rB"};
        cfg.Convert[1] = {5, "0011223344", "C\nD"};
        // An output made only of CRs ends up empty, and its entry still gets a note.
        cfg.Convert[15] = {2, "01020304", "\r\r"};
        const QList<QByteArray> notes = RemoveOutputCarriageReturns(cfg);
        // QCOMPARE leaves the function on failure, so the two indexed reads below are reached only
        // when both notes exist. Two notes for three entries also show that the LF in Convert[1]
        // is not reported.
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes[0].startsWith("Convert(1) output: a CR"));
        // Notes number the entries from 1, so array index 15 is reported as Convert(16).
        QVERIFY(notes[1].startsWith("Convert(16) output: a CR"));
        QCOMPARE(cfg.Convert[0].Output, QByteArray("AB"));
        QCOMPARE(cfg.Convert[1].Output, QByteArray("C\nD"));
        QCOMPARE(cfg.Convert[15].Output, QByteArray());
        // A second pass finds nothing: the first one changed cfg itself, and cleaned outputs give
        // no further notes.
        QVERIFY(RemoveOutputCarriageReturns(cfg).isEmpty());
    }

    // Only a LF that a settings file would read as a line end (before a setting's name and
    // "=") leaves; every other LF is kept as it is.
    void lineFeedsBeforeSettingsLeaveTheText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<int>("removed");
        QTest::newRow("before a key") << QByteArray("A\nPrefix=") << QByteArray("APrefix=") << 1;
        // Blanks between the LF and the name do not hide the setting. Only the LF goes; the blanks
        // stay.
        QTest::newRow("blanks before the key")
            << QByteArray("Gu\n  Language=1") << QByteArray("Gu  Language=1") << 1;
        // Every matching LF counts, including one at the very start of the text.
        QTest::newRow("two") << QByteArray("\nLanguage=1\nDelimiter=0")
                             << QByteArray("Language=1Delimiter=0") << 2;
        QTest::newRow("no key") << QByteArray("Do\nor") << QByteArray("Do\nor") << 0;
        QTest::newRow("a key without =") << QByteArray("A\nPrefix") << QByteArray("A\nPrefix") << 0;
        QTest::newRow("trailing LF") << QByteArray("AB\n") << QByteArray("AB\n") << 0;
    }
    void lineFeedsBeforeSettingsLeaveTheText() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, kept);
        QFETCH(int, removed);
        // The call changes text in place and returns how many LFs it took out, so it has to run
        // before text is compared with kept.
        QCOMPARE(RemoveLineFeedsBeforeKeys(text), removed);
        QCOMPARE(text, kept);
    }

    void lineFeedsBeforeSettingsLeaveTheOutputs() {
        ReaderConfig cfg;
        cfg.Convert[2] = {1, "1A2B3C4D", "Gu\nLanguage=1"};
        cfg.Convert[3] = {5, "0011223344", "C\nD"};
        const QList<QByteArray> notes = RemoveOutputLineFeedsBeforeKeys(cfg);
        // The adjacent literals form a single string, so this expects exactly one note, for index
        // 2 as Convert(3). The plain LF in Convert[3] gives none.
        QCOMPARE(notes, QList<QByteArray>{"Convert(3) output: a LF before a setting's name, which "
                                          "a settings file cannot hold, is left out (Write "
                                          "stores the output without it)"});
        QCOMPARE(cfg.Convert[2].Output, QByteArray("GuLanguage=1"));
        QCOMPARE(cfg.Convert[3].Output, QByteArray("C\nD"));
        QVERIFY(RemoveOutputLineFeedsBeforeKeys(cfg).isEmpty());
    }

    void portLabel() {
        // PortLabel is called on the class, so no session or open port is needed. The port number
        // gets the COM prefix and the settings text is passed on unchanged.
        QCOMPARE(ReaderSession::PortLabel(3, "19200,N,8,1"), QByteArray("COM3 with 19200,N,8,1"));
    }
};

// This main creates a QCoreApplication only, so the test runs without a display. QColor and qRgb
// are plain values and work without a GUI application. The moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(WindowRulesTest)
#include "WindowRulesTest.moc"
