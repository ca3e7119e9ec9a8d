// The bar roll painter on the offscreen platform: the grid is rendered to an image and the
// pixels of fills, beat and bar lines and the cursor are read back.
#include <QImage>
#include <QtTest>

#include "app/BarRollView.h"

using kavrel::BarRollCells;
using kavrel::BarRollView;

// Checks painted colours pixel by pixel, and how keys and clicks move the cursor. Each test writes
// its steps, metre, cursor or playing column straight into `cells`, the object the view was built
// on, then calls render(), or view->refresh() when no picture is needed. Coordinates come from the
// model's cell rectangles: row 0 is the header, row 1 the steps, column 0 the labels, so steps
// count from column 1. init() gives each test fresh cells and a new view.
class BarRollViewTest : public QObject {
    Q_OBJECT

  private:
    // Shared with the view: tests change it after construction and read the cursor column back
    // from it after key presses. Declared before `view`, so it is destroyed after it.
    BarRollCells cells;
    std::unique_ptr<BarRollView> view;

    // The refresh comes first because the tests change `cells` without telling the view. The
    // viewport is grabbed, not the whole widget, so visualRect() coordinates index the image
    // directly.
    QImage render() {
        view->refresh();
        return view->viewport()->grab().toImage();
    }
    QRect cell(int column) { return view->visualRect(view->model()->index(1, column)); }
    QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    // A pixel in the upper half of a step cell, clear of its left edge.
    QColor fillOf(const QImage& image, int column) {
        const QRect r = cell(column);
        return at(image, r.x() + r.width() / 2, r.y() + 3);
    }
    // Beat lines, bar lines and the playhead are drawn on this first pixel column of a cell. Three
    // pixels down is above the cursor's lower half.
    QColor leftEdgeOf(const QImage& image, int column) {
        const QRect r = cell(column);
        return at(image, r.x(), r.y() + 3);
    }

  private slots:
    void init() {
        cells = BarRollCells{};
        cells.header[0] = "4";
        cells.beatsPerBar = 4;
        // The cursor waits in the last step, away from the columns whose fills are read.
        cells.currentColumn = 160;
        view = std::make_unique<BarRollView>(cells);
        // 1704 pixels wide, so that one grab holds the steps up to column 160 and no test has to
        // scroll.
        view->resize(64 + 160 * 10 + 40, view->height());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup() { view.reset(); }

    // The text of a step picks its fill: "1" and "0" have a colour each, and an empty step stays
    // white, as does the label column.
    void fillsByParity() {
        cells.steps[2] = "1";
        cells.steps[3] = "1";
        cells.steps[6] = "0";
        cells.steps[7] = "";
        const QImage image = render();
        QCOMPARE(fillOf(image, 2), QColor(166, 202, 240));
        QCOMPARE(fillOf(image, 6), QColor(192, 220, 192));
        QCOMPARE(fillOf(image, 7), QColor(Qt::white));
        QCOMPARE(fillOf(image, 0), QColor(Qt::white));
        // The fill hides the cell's text.
        const QRect r = cell(2);
        // One pixel row a quarter of the way down is scanned; the first and last pixel of the cell
        // are left out, since a line may be drawn on the left edge.
        for (int x = r.x() + 1; x < r.right(); ++x) {
            QCOMPARE(at(image, x, r.y() + r.height() / 4), QColor(166, 202, 240));
        }
    }

    void aRestIsAHollowBarOpenBetweenItsSteps() {
        const QColor outline(110, 110, 110);
        cells.steps[5] = "1";
        for (int c = 6; c <= 8; ++c) {
            cells.steps[c] = "-";
        }
        cells.steps[9] = "0";
        const QImage image = render();
        for (int c = 6; c <= 8; ++c) {
            const QRect r = cell(c);
            const int middleX = r.x() + r.width() / 2;
            const int middleY = r.y() + r.height() / 2;
            // White in the centre with the outline three pixels in from top and bottom is what
            // makes the bar hollow.
            QCOMPARE(at(image, middleX, middleY), QColor(Qt::white));
            QCOMPARE(at(image, middleX, r.top() + 3), outline);
            QCOMPARE(at(image, middleX, r.bottom() - 3), outline);
            // The outline closes on the left only in column 6 and on the right only in column 8,
            // so three cells read as one bar. The pixel beside the edge is read because the edge
            // itself belongs to the beat lines.
            QCOMPARE(at(image, r.left() + 1, middleY), c == 6 ? outline : QColor(Qt::white));
            QCOMPARE(at(image, r.right() - 1, middleY), c == 8 ? outline : QColor(Qt::white));
        }
        // The notes beside it and the empty steps after the melody keep their look.
        QCOMPARE(fillOf(image, 5), QColor(166, 202, 240));
        QCOMPARE(fillOf(image, 9), QColor(192, 220, 192));
        // Read at the height where a rest would have its upper outline, so white shows that no
        // rest is drawn here.
        QCOMPARE(at(image, cell(12).x() + 5, cell(12).top() + 3), QColor(Qt::white));
    }

    // A beat is 4 steps and a bar 16, counted from column 1: 5 and 13 start beats (black), 1 and
    // 17 start bars (red), 6 starts neither. All the steps are filled, so the lines are shown to
    // lie over the fill.
    void beatAndBarLinesIn44() {
        for (int c = 1; c <= 20; ++c) {
            cells.steps[c] = "1";
        }
        const QImage image = render();
        QCOMPARE(leftEdgeOf(image, 5), QColor(Qt::black));
        QCOMPARE(leftEdgeOf(image, 13), QColor(Qt::black));
        QCOMPARE(leftEdgeOf(image, 1), QColor(Qt::red));
        QCOMPARE(leftEdgeOf(image, 17), QColor(Qt::red));
        QCOMPARE(leftEdgeOf(image, 6), QColor(166, 202, 240));
        // The line runs the whole height of the cell, bottom row included.
        const QRect r = cell(17);
        QCOMPARE(at(image, r.x(), r.y()), QColor(Qt::red));
        QCOMPARE(at(image, r.x(), r.bottom()), QColor(Qt::red));
    }

    // With 3 beats a bar is 12 steps: 13, 145 (1 + 12 × 12) and 157 (1 + 13 × 12) start bars,
    // while 17 and 149 are 4 steps past a bar line and get only a beat line. Column 17 is red in
    // 4/4.
    void barLinesMoveIn34() {
        cells.header[0] = "3";
        cells.beatsPerBar = 3;
        const QImage image = render();
        QCOMPARE(leftEdgeOf(image, 13), QColor(Qt::red));
        QCOMPARE(leftEdgeOf(image, 17), QColor(Qt::black));
        QCOMPARE(leftEdgeOf(image, 157), QColor(Qt::red));
        QCOMPARE(leftEdgeOf(image, 145), QColor(Qt::red));
        QCOMPARE(leftEdgeOf(image, 149), QColor(Qt::black));
    }

    void cursorCoversTheLowerHalf() {
        cells.steps[3] = "1";
        cells.currentColumn = 3;
        const QImage image = render();
        const QRect r = cell(3);
        const int middle = r.x() + r.width() / 2;
        // The first pixel row of the lower half: the row above it must still show the note's fill.
        const int top = r.y() + r.height() / 2;  // heights here are even
        QCOMPARE(at(image, middle, top - 1), QColor(166, 202, 240));
        QCOMPARE(at(image, middle, top), QColor(Qt::red));
        QCOMPARE(at(image, middle, r.bottom()), QColor(Qt::red));
        QCOMPARE(at(image, r.right(), r.bottom()), QColor(Qt::red));
        // The old cursor cell is repainted without it.
        QCOMPARE(at(image, cell(160).x() + 5, cell(160).bottom()), QColor(Qt::white));
    }

    void playheadFollowsThePlayingStepThroughBothRows() {
        const QColor blue(0, 64, 224);
        const QColor sky(166, 202, 240);
        for (int c = 1; c <= 12; ++c) {
            cells.steps[c] = "1";
        }
        cells.playingColumn = 5;  // on a beat line: the playhead is drawn over it
        QImage image = render();
        const QRect step = cell(5);
        const QRect header = view->visualRect(view->model()->index(0, 5));
        // The first and last pixel rows of both cells, to show that the line has no gap between
        // header and step.
        for (int y : {header.y(), header.bottom(), step.y(), step.bottom()}) {
            QCOMPARE(at(image, step.x(), y), blue);
            QCOMPARE(at(image, step.x() + 1, y), blue);
        }
        // The playhead is two pixels wide; the third pixel is the note's fill again.
        QCOMPARE(at(image, step.x() + 2, step.y() + 3), sky);

        cells.playingColumn = 10;  // the preview moves on: the old line goes
        image = render();
        QCOMPARE(leftEdgeOf(image, 10), blue);
        // Both pixels of the old line are restored: the edge to its black beat line, the one
        // beside it to the fill.
        QCOMPARE(leftEdgeOf(image, 5), QColor(Qt::black));
        QCOMPARE(at(image, cell(5).x() + 1, cell(5).y() + 3), sky);

        // -1 means that no step is playing. Column 10 starts no beat, so its edge goes back to
        // plain fill.
        cells.playingColumn = -1;
        image = render();
        QCOMPARE(leftEdgeOf(image, 10), sky);
    }

    void arrowKeysMoveTheCursorWithinTheSteps() {
        cells.currentColumn = 2;
        view->refresh();
        view->setFocus();
        QTest::keyClick(view.get(), Qt::Key_Left);
        QCOMPARE(cells.currentColumn, 1);
        QTest::keyClick(view.get(), Qt::Key_Left);  // column 0 is the label column
        QCOMPARE(cells.currentColumn, 1);
        QTest::keyClick(view.get(), Qt::Key_Up);  // row 0 is the header
        QCOMPARE(view->currentIndex().row(), 1);
        QTest::keyClick(view.get(), Qt::Key_End);
        QCOMPARE(cells.currentColumn, 160);
        // visualRect() gives viewport coordinates, so the click is sent to the viewport and not to
        // the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(40).center());
        QCOMPARE(cells.currentColumn, 40);
    }
};

// The Q_OBJECT class is defined in a source file, so the moc output has to be included after it.
QTEST_MAIN(BarRollViewTest)
#include "BarRollViewTest.moc"
