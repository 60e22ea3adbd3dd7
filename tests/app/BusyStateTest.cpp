// What a close does while an operation runs, and the state an operation leaves behind.
#include "app/BusyState.h"

#include <QTest>

Q_DECLARE_METATYPE(BusyState::Close)

class BusyStateTest : public QObject {
    Q_OBJECT

private slots:
    void closeDecision_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("finishes");
        QTest::addColumn<bool>("closePutOff");
        QTest::addColumn<bool>("stopAsked");
        QTest::addColumn<bool>("waitedForFailed");
        QTest::addColumn<BusyState::Close>("action");
        QTest::addColumn<bool>("announce");
        using C = BusyState::Close;
        QTest::newRow("idle") << false << false << false << false << false << C::Accept << false;
        // A put-off close left from before does not keep an idle window open.
        QTest::newRow("idle, close put off")
            << false << true << true << true << false << C::Accept << false;
        QTest::newRow("write, first close")
            << true << true << false << false << false << C::Wait << true;
        QTest::newRow("write, second close")
            << true << true << true << false << false << C::Wait << false;
        // A stop asked by the user earlier does not turn a write into a cut one.
        QTest::newRow("write, stop asked")
            << true << true << false << true << false << C::Wait << true;
        QTest::newRow("read, first close")
            << true << false << false << false << false << C::Stop << true;
        QTest::newRow("read, second close")
            << true << false << false << true << false << C::Stop << false;
        QTest::newRow("read, close put off")
            << true << false << true << false << false << C::Stop << true;
        // The write a close waited for ended NG: that close is refused and says so; the NG is
        // not hidden behind a closing window.
        QTest::newRow("write ended NG, the close it waited for")
            << false << false << false << false << true << C::Refuse << true;
        // A new operation runs meanwhile: its own rule holds.
        QTest::newRow("write ended NG, a read runs")
            << true << false << false << false << true << C::Stop << true;
        QTest::newRow("write ended NG, a write runs")
            << true << true << false << false << true << C::Wait << true;
    }
    void closeDecision() {
        QFETCH(bool, busy);
        QFETCH(bool, finishes);
        QFETCH(bool, closePutOff);
        QFETCH(bool, stopAsked);
        QFETCH(bool, waitedForFailed);
        QFETCH(BusyState::Close, action);
        QFETCH(bool, announce);
        const BusyState::CloseStep step =
            BusyState::decideClose(busy, finishes, closePutOff, stopAsked, waitedForFailed);
        QCOMPARE(step.action, action);
        QCOMPARE(step.announce, announce);
    }

    // A nested operation gives the outer one back its name and whether it must finish.
    void nestedOperationsRestoreTheOuterOne() {
        BusyState busy;
        const BusyState::Saved none = busy.enter("Write", true);
        const BusyState::Saved write = busy.enter("Read", false);
        QCOMPARE(busy.depth(), 2);
        QCOMPARE(busy.operation(), "Read");
        QVERIFY(!busy.finishes());
        busy.leave(write);
        QCOMPARE(busy.operation(), "Write");
        QVERIFY(busy.finishes());
        busy.leave(none);
        QCOMPARE(busy.depth(), 0);
        QVERIFY(!busy.running());
        QVERIFY(!busy.finishes());
    }

    // A put-off close is due once, and only when neither an operation nor the link runs.
    void putOffCloseIsDueOnceWhenAllHasEnded() {
        BusyState busy;
        QVERIFY(!busy.takeDueClose(false));
        const BusyState::Saved outer = busy.enter("Write", true);
        busy.putOffClose();
        QVERIFY(!busy.takeDueClose(false));
        busy.leave(outer);
        QVERIFY(!busy.takeDueClose(true));
        QVERIFY(busy.takeDueClose(false));
        QVERIFY(!busy.takeDueClose(false));
    }
};

QTEST_GUILESS_MAIN(BusyStateTest)
#include "BusyStateTest.moc"
