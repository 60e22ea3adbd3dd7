// Where the window opens: a kept place pulled back onto a screen, and the kept text.
#include "app/WindowPlacement.h"

#include <QTest>

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void keptOnScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("topLeft");
        // The second screen begins where the first one ends, at x 1366, and reaches to 3286.
        const QRect laptop(0, 0, 1366, 728); // available area, the task bar left out
        const QRect right(1366, 0, 1920, 1040);
        QTest::newRow("on the screen, left as it is")
            << QRect(100, 50, 760, 600) << QList<QRect>{laptop} << QPoint(100, 50);
        // The right edge would be at 1000 + 760 = 1760, beyond 1366, so x becomes 1366 - 760 =
        // 606. The height fits and y stays.
        QTest::newRow("partly off the right edge, pulled in")
            << QRect(1000, 50, 760, 600) << QList<QRect>{laptop} << QPoint(606, 50);
        QTest::newRow("above the top, pulled down")
            << QRect(100, -15, 760, 600) << QList<QRect>{laptop} << QPoint(100, 0);
        // Centred means half of the space left over: (1366 - 760) / 2 = 303 and (728 - 600) / 2 =
        // 64.
        QTest::newRow("on a screen that is gone, centred on the first")
            << QRect(2000, 300, 760, 600) << QList<QRect>{laptop} << QPoint(303, 64);
        // Lining up the bottom edges would put the top at 728 - 796 = -68; the top edge wins and y
        // is 0.
        QTest::newRow("taller than the screen, its top kept visible")
            << QRect(100, 200, 760, 796) << QList<QRect>{laptop} << QPoint(100, 0);
        // Pulled in on both axes against the second screen: x is 3286 - 760 = 2526 and y is 1040 -
        // 600 = 440.
        QTest::newRow("mostly on the second screen, kept there")
            << QRect(3000, 900, 760, 600) << QList<QRect>{laptop, right} << QPoint(2526, 440);
        QTest::newRow("no screen known, left as it is")
            << QRect(-5000, 10, 760, 600) << QList<QRect>{} << QPoint(-5000, 10);
    }

    void keptOnScreen() {
        QFETCH(QRect, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, topLeft);
        QCOMPARE(WindowPlacement::keptOnScreen(frame, screens), topLeft);
    }

    void keptText() {
        // A negative position is valid and must survive the text form, unlike a negative size.
        const QRect frame(-20, 35, 760, 600);
        QCOMPARE(WindowPlacement::frameText(frame), QByteArray("-20,35,760,600"));
        QCOMPARE(WindowPlacement::frameFromText("-20,35,760,600"), frame);
        // Refused in turn: empty text, too few numbers, too many, a letter, a zero width and a
        // negative height.
        for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,2,3,4", "1,2,0,4", "1,2,3,-4"})
            QVERIFY2(!WindowPlacement::frameFromText(bad).has_value(), bad);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
