/*
 * Drives a picker that marks a run of characters with two draggable markers: the tests send mouse
 * and key events or write properties, then read back marker pixels, selection and signal counts. A
 * fresh picker with eight cells of 8 pixels is built before each test, so the expected pixels can
 * be worked out by hand. Selection positions count from 1, and a selection that reaches the end of
 * n characters has SelStart + SelLength = n + 1. The colour tests render the widget with grab()
 * and inspect single pixels, without showing a window.
 */
#include "controls/ucTextScroll.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// Cells of 8 pixels: the picker's worked example, scaled from twips (x 1/15).
class ucTextScrollTest : public QObject {
    Q_OBJECT

private:
    ucTextScroll* picker = nullptr;

    // Delivers one mouse event 5 pixels below the top of the markers. sendEvent() returns once the
    // picker has handled it, so a caller can check the result at once. button is the one that
    // caused the event, buttons those still held: a move has NoButton with the left held, a
    // release LeftButton with none held.
    void send(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF pos(x, picker->MarkerTop() + 5);
        QMouseEvent event(type, pos, picker->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(picker, &event);
    }

    // Drags the marker whose left edge is at `from` so that its left edge lands on `to`.
    void drag(int from, int to, bool release = true) {
        // The same offset is added to press and target and so cancels out: drag(1, 27) presses at
        // 4 and goes to 30, which carries the left edge to 27 before it snaps.
        const int grab = 3;
        send(QEvent::MouseButtonPress, from + grab, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to + grab, Qt::NoButton, Qt::LeftButton);
        if (release) {
            send(QEvent::MouseButtonRelease, to + grab, Qt::LeftButton, Qt::NoButton);
        }
    }

private slots:
    // Setting the cell width by hand keeps the expected pixels independent of the installed fonts.
    // New text is selected whole, so tests start from SelStart 1 and SelLength 8.
    void init() {
        picker = new ucTextScroll;
        picker->setCharWidth(8);
        picker->setText(QStringLiteral("12345678"));
    }

    void cleanup() {
        delete picker;
        picker = nullptr;
    }

    void newTextSelectsAllWithoutScroll() {
        QSignalSpy scroll(picker, &ucTextScroll::Scroll);
        picker->setText(QStringLiteral("123456789A"));
        QCOMPARE(picker->SelStart(), 1);
        QCOMPARE(picker->SelLength(), 10);
        QCOMPARE(picker->SelectedText(), "123456789A");
        QCOMPARE(scroll.count(), 0);
    }

    void layoutOfWorkedExample() {
        // The start marker begins at 1 and is 9 wide, so the text begins at 10. Eight cells of 8
        // end at 10 + 64 = 74, which is also where the end marker stands when the last character
        // is selected.
        QCOMPARE(picker->TextLeft(), 10);
        QCOMPARE(picker->RightLimit(), 74);
        QCOMPARE(picker->StartMarkerLeft(), 1);
        QCOMPARE(picker->EndMarkerLeft(), 74);
        QCOMPARE(picker->SelStart(), 1);
        QCOMPARE(picker->SelLength(), 8);
        // The control fits its content, end marker included.
        QVERIFY(picker->width() >= picker->RightLimit() + ucTextScroll::MarkerWidth);
    }

    void workedExampleDragsAndWrite() {
        drag(1, 27); // start marker, released near the boundary before the 4th character
        QCOMPARE(picker->StartMarkerLeft(), 24);
        QCOMPARE(picker->SelStart(), 4);
        QCOMPARE(picker->SelLength(), 5);

        drag(74, 54); // end marker
        // (54 - 1) / 8 = 6.625 rounds to 7, and 1 + 7 * 8 = 57. Seen from the start marker this is
        // 24 + 9 + 3 * 8, three selected cells.
        QCOMPARE(picker->EndMarkerLeft(), 57);
        QCOMPARE(picker->SelStart(), 4);
        QCOMPARE(picker->SelLength(), 3);
        QCOMPARE(picker->SelectedText(), "456");

        // Writing SelStart keeps the end of the selection, so the length grows from 3 to 4. A
        // written start rests on 1 + 2 * 8 = 17, while the dragged one above rested on 24, a plain
        // multiple of 8; both must read back as the right character.
        picker->setSelStart(3);
        QCOMPARE(picker->StartMarkerLeft(), 17);
        QCOMPARE(picker->SelStart(), 3);
        QCOMPARE(picker->SelLength(), 4);
        QCOMPARE(picker->SelectedText(), "3456");
    }

    void snapRoundsHalfToEven() {
        drag(74, 53); // (53 - 1) / 8 = 6.5 snaps to 6
        // Rounding the half up would give 7 and a marker at 57, the place that ends the selection
        // after the sixth character in the worked example, not the fifth.
        QCOMPARE(picker->EndMarkerLeft(), 49);
        QCOMPARE(picker->SelLength(), 5);
    }

    void startMarkerStopsAtLeftEdge() {
        picker->setSelStart(4);
        drag(picker->StartMarkerLeft(), -40);
        QCOMPARE(picker->StartMarkerLeft(), 1);
        QCOMPARE(picker->SelStart(), 1);
    }

    void startMarkerStopsAtEndMarker() {
        // Not released yet, so the limit is checked during the drag itself: the start marker is
        // held at 74 - 9 = 65, where the two markers touch and the selection is empty.
        drag(1, 200, false);
        QCOMPARE(picker->StartMarkerLeft(), picker->EndMarkerLeft() - ucTextScroll::MarkerWidth);
        QCOMPARE(picker->SelLength(), 0);
        send(QEvent::MouseButtonRelease, 200, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(picker->SelStart(), 9); // one past the last character
        QCOMPARE(picker->SelLength(), 0);
    }

    void endMarkerStopsAtRightLimitAndKeepsLastCharacter() {
        picker->setSelLength(3);
        drag(picker->EndMarkerLeft(), 500);
        QCOMPARE(picker->EndMarkerLeft(), picker->RightLimit());
        QCOMPARE(picker->SelLength(), 8);
    }

    void endMarkerCannotPassStartMarker() {
        picker->setSelStart(5);
        drag(picker->EndMarkerLeft(), 0, false);
        QCOMPARE(picker->EndMarkerLeft(), picker->StartMarkerLeft() + ucTextScroll::MarkerWidth);
        QCOMPARE(picker->SelLength(), 0);
    }

    void everyMoveRaisesScroll() {
        QSignalSpy scroll(picker, &ucTextScroll::Scroll);
        // 76 lies 2 pixels inside the end marker at 74. The press raises nothing: the moves to 70,
        // 62, 54 and 46 give the four signals and the release gives the fifth.
        send(QEvent::MouseButtonPress, 76, Qt::LeftButton, Qt::LeftButton);
        for (int x = 70; x > 40; x -= 8) {
            send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
        }
        QCOMPARE(scroll.count(), 4);
        // At 46 the left edge is at 46 - 2 = 44, and (44 - 1) / 8 = 5.375 rounds to 5. That is one
        // cell less than the 6 that left five characters in the rounding test.
        QCOMPARE(picker->SelLength(), 4); // the selection follows the pointer
        send(QEvent::MouseButtonRelease, 40, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(scroll.count(), 5);
    }

    void otherButtonsDoNotDrag() {
        send(QEvent::MouseButtonPress, 3, Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, 40, Qt::NoButton, Qt::RightButton);
        send(QEvent::MouseButtonRelease, 40, Qt::RightButton, Qt::NoButton);
        QCOMPARE(picker->StartMarkerLeft(), 1);
        QCOMPARE(picker->SelLength(), 8);
    }

    // Qt Test pairs this with the function of the same name without _data and calls that once per
    // row, with init() and cleanup() around each. QFETCH looks columns up by name, so its
    // variables must be spelled like them.
    void selStartWrites_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::newRow("zero") << 0 << 1 << 8;
        QTest::newRow("negative") << -5 << 1 << 8;
        // The start is held to 1 to 8 while the end stays at character 8, so the length is 9 -
        // SelStart. Each row expects one Scroll, also where the start stays at 1.
        QTest::newRow("past the end") << 99 << 8 << 1;
        QTest::newRow("inside") << 6 << 6 << 3;
    }

    void selStartWrites() {
        QFETCH(int, value);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QSignalSpy scroll(picker, &ucTextScroll::Scroll);
        picker->setSelStart(value);
        QCOMPARE(picker->SelStart(), selStart);
        QCOMPARE(picker->SelLength(), selLength);
        QCOMPARE(scroll.count(), 1);
    }

    void selStartRightOfEndMarkerPushesIt() {
        picker->setSelLength(2);
        picker->setSelStart(6);
        // The selection ended at character 2, so keeping that end with a start of 6 would make the
        // length negative. The end marker moves up against the start marker instead.
        QCOMPARE(picker->EndMarkerLeft(), picker->StartMarkerLeft() + ucTextScroll::MarkerWidth);
        QCOMPARE(picker->SelStart(), 6);
        QCOMPARE(picker->SelLength(), 0);
    }

    void selLengthIsCutAtEndOfText() {
        picker->setSelStart(5);
        QSignalSpy scroll(picker, &ucTextScroll::Scroll);
        picker->setSelLength(20);
        QCOMPARE(picker->SelLength(), 4);
        QCOMPARE(picker->SelectedText(), "5678");
        QCOMPARE(picker->EndMarkerLeft(), picker->RightLimit());
        QCOMPARE(scroll.count(), 1);
    }

    void windowRoundTripOfFilters_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        for (int start = 1; start <= 8; ++start) {
            for (int length = 0; length <= 9 - start; ++length) {
                QTest::addRow("%d+%d", start, length) << start << length;
            }
        }
    }

    // The window writes SelStart, then SelLength, and reads both back unchanged.
    void windowRoundTripOfFilters() {
        QFETCH(int, start);
        QFETCH(int, length);
        // The order matters: writing SelStart keeps the end and thereby changes the length. From
        // the full selection, a start of 3 gives length 6 until SelLength is written.
        picker->setSelStart(start);
        picker->setSelLength(length);
        QCOMPARE(picker->SelStart(), start);
        QCOMPARE(picker->SelLength(), length);
    }

    void arrowKeysMoveTheActiveMarker() {
        // The start marker is the active one at first. Up and Down choose a marker, Left and Right
        // move it by one cell.
        QTest::keyClick(picker, Qt::Key_Right);
        QCOMPARE(picker->SelStart(), 2);
        QCOMPARE(picker->SelLength(), 7);
        QTest::keyClick(picker, Qt::Key_Down); // end marker
        QTest::keyClick(picker, Qt::Key_Left);
        QTest::keyClick(picker, Qt::Key_Left);
        QCOMPARE(picker->SelStart(), 2);
        QCOMPARE(picker->SelLength(), 5);
        QTest::keyClick(picker, Qt::Key_Up); // start marker again
        // More presses than there is room for: from start 2 with length 5, five of them use up the
        // selection and the rest change nothing.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(picker, Qt::Key_Right);
        }
        QCOMPARE(picker->SelLength(), 0);
        QCOMPARE(picker->SelStart(), 7);
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(picker, Qt::Key_Left);
        }
        QCOMPARE(picker->SelStart(), 1);
    }

    void parentFontChangeKeepsSelection_data() {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("window turns bold") << true << 0;
        QTest::newRow("own font larger") << false << 16;
    }

    void parentFontChangeKeepsSelection() {
        QFETCH(bool, bold);
        QFETCH(int, pointSize);
        QWidget window;
        // No setCharWidth() here, so the cells follow the font. As a child, the picker takes over
        // the window's font and is deleted with the window.
        auto* own = new ucTextScroll(&window);
        own->setText(QStringLiteral("12345678"));
        own->setSelStart(3);
        own->setSelLength(4);
        QSignalSpy scroll(own, &ucTextScroll::Scroll);
        const int oldWidth = own->CharWidth();
        if (bold) {
            QFont font = window.font();
            font.setBold(true);
            window.setFont(font);
        } else {
            QFont font = own->font();
            font.setPointSize(pointSize);
            own->setFont(font);
            // Checked for the larger font alone, since a bold face can have digits as wide as the
            // regular one.
            QVERIFY(own->CharWidth() > oldWidth);
        }
        QCOMPARE(own->SelStart(), 3);
        QCOMPARE(own->SelLength(), 4);
        QCOMPARE(own->SelectedText(), "3456");
        QCOMPARE(scroll.count(), 0);
        // The markers stand where the selection says, in the new cells.
        QCOMPARE(own->StartMarkerLeft(), ucTextScroll::LeftMargin + 2 * own->CharWidth());
        QCOMPARE(own->EndMarkerLeft(),
                 own->StartMarkerLeft() + ucTextScroll::MarkerWidth + 4 * own->CharWidth());
    }

    // Ink of the digits per cell, markers drawn in pure red; the fore colours are one colour so
    // that only covering changes the count.
    QList<int> inkPerCell(int* markerRuns, const QColor& marker = Qt::red, int* topRed = nullptr) {
        QPalette palette = picker->palette();
        palette.setColor(QPalette::WindowText, marker);
        picker->setPalette(palette);
        picker->setForeColor(Qt::black);
        picker->setSelForeColor(Qt::black);
        picker->setBackColor(Qt::white);
        picker->setSelBackColor(Qt::white);
        const QImage image = picker->grab().toImage();
        QList<int> ink;
        for (int i = 0; i < picker->Text().size(); ++i) {
            int count = 0;
            for (int x = picker->TextLeft() + 8 * i; x < picker->TextLeft() + 8 * (i + 1); ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    // Ink is what is neither background nor marker, so the blended edge pixels of
                    // a digit count too. A digit pixel painted over in pure red drops out of the
                    // sum for its cell.
                    count += c != QColor(Qt::white) && c != QColor(Qt::red) ? 1 : 0;
                }
            }
            ink.append(count);
        }
        // Marker pixels along the top row: separate runs show separate shapes.
        *markerRuns = 0;
        bool inRun = false;
        // The scan runs at half the height, through the upright strokes. Brackets that stand apart
        // give two runs; back to back, their strokes touch and give one.
        const int y = picker->height() / 2;
        for (int x = 0; x < image.width(); ++x) {
            const bool red = image.pixelColor(x, y) == QColor(Qt::red);
            *markerRuns += red && !inRun ? 1 : 0;
            inRun = red;
        }
        if (topRed) {
            *topRed = 0;
            for (int x = 0; x < image.width(); ++x) {
                *topRed += image.pixelColor(x, 1) == QColor(Qt::red) ? 1 : 0; // top row of the text
            }
        }
        return ink;
    }

    void markersCoverNoDigit_data() {
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::newRow("middle") << 3 << 2;
        QTest::newRow("empty") << 4 << 0;
        QTest::newRow("to the end") << 6 << 3;
    }

    void markersCoverNoDigit() {
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        int runs = 0;
        picker->setSelStart(selStart);
        picker->setSelLength(selLength);
        const QList<int> bare = inkPerCell(&runs, Qt::white); // markers unseen
        int topRed = 0;
        QCOMPARE(inkPerCell(&runs, Qt::red, &topRed), bare);
        if (selLength > 0) {
            QCOMPARE(runs, 2);
        } else {
            // Back to back as "][": a thin I-beam with serifs both ways, not one thick bar.
            QCOMPARE(runs, 1);
            QCOMPARE(topRed, 6);
        }
        // The end marker is released one pixel to the right and snaps again, so the ink is counted
        // once more where a drag, not a write, has placed it.
        drag(picker->EndMarkerLeft(), picker->EndMarkerLeft() + 1); // a drag that stays put
        QCOMPARE(picker->SelLength(), selLength);
        QCOMPARE(inkPerCell(&runs), bare);
    }

    // Each bracket is grabbed on every pixel where it is drawn: a drag that starts there moves
    // that marker by one cell.
    void markersAreGrabbedWhereTheyAreDrawn() {
        picker->setSelStart(3);
        picker->setSelLength(4); // "3456"
        QPalette palette = picker->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        picker->setPalette(palette);
        // The grab columns are taken from the rendered picture, not from the marker getters, so
        // hit testing is compared with what the user sees.
        const QImage image = picker->grab().toImage();
        const int top = qMin(picker->MarkerTop(), 1); // the serif row
        QList<int> red;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, top) == QColor(Qt::red))
                red << x;
        }
        // "[" then "]", each a run of serif pixels.
        QCOMPARE(red.size(), 2 * ucTextScroll::BracketSerif);
        const QList<int> start = red.mid(0, ucTextScroll::BracketSerif);
        const QList<int> end = red.mid(ucTextScroll::BracketSerif);
        // Each pass restores 3 and 4 because the drag before it changed them. A move of 8 pixels
        // is one cell whatever the grab offset; here the end gives up a character, in the loop
        // below the start does.
        for (int x : end) {
            picker->setSelStart(3);
            picker->setSelLength(4);
            send(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, x - 8, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, x - 8, Qt::LeftButton, Qt::NoButton);
            QCOMPARE(picker->SelStart(), 3);
            QCOMPARE(picker->SelLength(), 3);
        }
        for (int x : start) {
            picker->setSelStart(3);
            picker->setSelLength(4);
            send(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, x + 8, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, x + 8, Qt::LeftButton, Qt::NoButton);
            QCOMPARE(picker->SelStart(), 4);
            QCOMPARE(picker->SelLength(), 3);
        }
    }

    void drawsSelectionInSelectionColours() {
        picker->setForeColor(QColor(128, 128, 128));
        picker->setBackColor(Qt::white);
        picker->setSelBackColor(Qt::yellow);
        picker->setSelStart(3);
        picker->setSelLength(2);
        const QImage image = picker->grab().toImage();
        const int y = 1; // top row of the text, above the glyphs
        // index counts cells from 0 while SelStart counts from 1, so characters 3 and 4 are cells
        // 2 and 3. Adding 4 samples the middle of a cell.
        const auto cellColor = [&](int index) {
            return image.pixelColor(picker->TextLeft() + 8 * index + 4, y);
        };
        QCOMPARE(cellColor(1), QColor(Qt::white));
        QCOMPARE(cellColor(2), QColor(Qt::yellow));
        QCOMPARE(cellColor(3), QColor(Qt::yellow));
        QCOMPARE(cellColor(4), QColor(Qt::white));
    }
};

QTEST_MAIN(ucTextScrollTest)
#include "ucTextScrollTest.moc"
