// The song strip on the offscreen platform: what it shows is read back as pixels of the
// waveform, the position line and the markers, clicks as the frames they ask for, and what a
// screen reader is told as the accessible description.
#include <QAccessible>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

#include "app/SongStripView.h"
#include "song/Song.h"

using kavrel::Song;
using kavrel::SongStripView;

namespace {

// A song at 1 kHz, so that frames read as ms: 25.6 s loud, then 25.6 s of silence.
constexpr int kRate = 1000;
// Whole columns on purpose: 25600 frames at 128 a column are exactly 200 columns, so the loud half
// ends at x = 199 and the silence begins at x = 200. Change the length or the width and the edge
// falls inside a column, where neither colour can be expected.
constexpr qint64 kBlock = 25600;
constexpr qint64 kTotal = 2 * kBlock;
// The waveform's width in the tests: 128 frames a pixel column, loud left of x = 200.
constexpr int kWaveWidth = 400;
// Mid-block columns, far from the edge at 200: x = 100 is frame 12800 in the loud half, x = 300 is
// frame 38400 in the silent one.
constexpr int kLoudX = 100;
constexpr int kSilentX = 300;
// Rows well above and below the middle, inside a loud block's swing.
constexpr int kUpperY = 12;
// With the strip 60 pixels high the middle is y = 30, so 12 and 48 both lie 18 pixels from it.
constexpr int kLowerY = 48;

// Taken from the view, so a new colour there needs no change here. Pixels are compared exactly, so
// the tests must pick points inside solid areas.
const QColor kWaveform = SongStripView::kWaveformColour;
const QColor kNotDecoded = SongStripView::kNotDecodedColour;
const QColor kPosition = SongStripView::kPositionColour;
const QColor kMarker = SongStripView::kMarkerColour;

// Appends one block of interleaved stereo. The sign flips with every frame, so each 128-frame
// column holds both +level and -level and is drawn to its full swing above and below the middle.
// The vector holds 2 * kBlock floats, while append is told the number of frames.
void appendBlock(Song& song, float level) {
    std::vector<float> samples;
    for (std::int64_t f = 0; f < kBlock; ++f) {
        const float v = f % 2 == 0 ? level : -level;
        samples.push_back(v);
        samples.push_back(v);
    }
    song.append(samples.data(), kBlock);
}

// A fully decoded song: both blocks fill the announced total before finish() is called. The level
// changes the first block alone; the second stays at zero.
std::shared_ptr<Song> loudThenSilent(float level = 0.8F) {
    auto song = std::make_shared<Song>(kRate, kTotal, kTotal);
    appendBlock(*song, level);
    appendBlock(*song, 0.0F);
    song->finish();
    return song;
}

}  // namespace

// Each test gets a new, exposed view whose waveform is exactly 400 pixels wide, so that a column x
// stands for frame x * 128 and expected values can be worked out by hand. Tests hand the view a
// song, a position or a loop, then read back pixels, the seekRequested signal or the accessible
// description. The view asks for a seek by signal, and a test that wants the line moved passes the
// frame to showPosition itself.
class SongStripViewTest : public QObject {
    Q_OBJECT

  private:
    // Made in init() and dropped in cleanup(), which Qt Test runs around every test function and
    // every data row, so no song, position or loop carries over.
    std::unique_ptr<SongStripView> view;

    // What the screen shows once pending repaints are done: only the changed parts are
    // repainted, so this is what a moving position really leaves behind.
    QImage shown() {
        // Both calls come before the grab, since update() merely queues a repaint. view->grab()
        // would not do here: it renders the whole widget anew and would hide a stale pixel left on
        // the screen.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return view->screen()->grabWindow(view->winId()).toImage();
    }
    QColor base() const { return view->palette().color(QPalette::Base); }
    QString description() const {
        return QAccessible::queryAccessibleInterface(view.get())->text(QAccessible::Description);
    }
    // Sends a move with the left button held straight to the view. Because it bypasses the window
    // system, x may lie outside the widget, as with -30 or 5000. The event's own button is
    // NoButton, as for any move; the held one is in the buttons argument.
    void dragTo(int x) {
        const QPointF at(x, 30);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &move);
    }

  private slots:
    void init() {
        view = std::make_unique<SongStripView>();
        view->resize(kWaveWidth + 200, 60);
        // The first resize lets the layout show how much width the waveform does not get; the
        // second adds just that much to 400. This works as long as that remainder does not depend
        // on the width, which the QCOMPARE below confirms.
        view->resize(kWaveWidth + view->width() - view->waveformRect().width(), 60);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->waveformRect().width(), kWaveWidth);
    }
    void cleanup() { view.reset(); }

    // Qt Test checks at run time that each value has exactly its column's type, hence the
    // spelled-out std::optional<int>() and qint64{...} in place of std::nullopt or a plain int.
    void clickSeeksToTheFrameUnderIt_data() {
        QTest::addColumn<int>("pressX");
        QTest::addColumn<std::optional<int>>("dragX");
        QTest::addColumn<qint64>("frame");
        QTest::newRow("left edge") << 0 << std::optional<int>() << qint64{0};
        QTest::newRow("middle") << kWaveWidth / 2 << std::optional<int>() << kBlock;
        QTest::newRow("last column")
            << kWaveWidth - 1 << std::optional<int>() << qint64{(kWaveWidth - 1) * 128};
        // Right of the waveform, x = 410 would work out at frame 52480, beyond the end; the
        // request is held to the total, 51200.
        QTest::newRow("on the time") << kWaveWidth + 10 << std::optional<int>() << kTotal;
        QTest::newRow("dragged past the left") << 200 << std::optional<int>(-30) << qint64{0};
        QTest::newRow("dragged past the right") << 200 << std::optional<int>(5000) << kTotal;
        QTest::newRow("dragged within") << 10 << std::optional<int>(kLoudX) << qint64{kLoudX * 128};
    }
    void clickSeeksToTheFrameUnderIt() {
        QFETCH(int, pressX);
        QFETCH(std::optional<int>, dragX);
        QFETCH(qint64, frame);
        view->showSong(loudThenSilent());
        QSignalSpy seeks(view.get(), &SongStripView::seekRequested);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(pressX, 30));
        if (dragX) {
            dragTo(*dragX);
        }
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(pressX, 30));
        // The press asks once and the drag once more, as every dragged row moves to another frame.
        // The release must add nothing.
        QCOMPARE(seeks.count(), dragX ? 2 : 1);
        QCOMPARE(seeks.last().at(0).value<std::int64_t>(), frame);
    }

    // Covers both ways of having no song: none shown yet, and one taken away again with nullptr.
    // The second must also bring back the hint text and clear the waveform.
    void nothingToSeekWithoutASong() {
        QSignalSpy seeks(view.get(), &SongStripView::seekRequested);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(kLoudX, 30));
        view->showSong(loudThenSilent());
        view->showSong(nullptr);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(kLoudX, 30));
        QCOMPARE(seeks.count(), 0);
        QCOMPARE(description(), QStringLiteral("曲を開くと波形がここに出ます"));
        const QImage image = view->grab().toImage();
        for (int x = 0; x < kWaveWidth; x += 7) {
            QVERIFY(image.pixelColor(x, kUpperY) != kWaveform);
        }
    }

    void otherButtonsAndHoveringDoNotSeek() {
        view->showSong(loudThenSilent());
        QSignalSpy seeks(view.get(), &SongStripView::seekRequested);
        QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(kLoudX, 30));
        // A move with no button held, unlike the one dragTo() sends.
        QMouseEvent hover(QEvent::MouseMove, QPointF(kLoudX, 30), view->mapToGlobal(QPointF()),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &hover);
        QCOMPARE(seeks.count(), 0);
    }

    // Each seek costs the window a new stretcher: a drag asks again only from another column,
    // and a new press asks even for the same frame.
    void aDragAsksOncePerColumn() {
        view->showSong(loudThenSilent());
        QSignalSpy seeks(view.get(), &SongStripView::seekRequested);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(kLoudX, 30));
        // Still on the pressed column, so no request. The step to 101 asks for frame 12928, the
        // repeat there is dropped, and the click after the release asks for 12928 again: three in
        // all.
        dragTo(kLoudX);
        dragTo(kLoudX + 1);
        dragTo(kLoudX + 1);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(kLoudX + 1, 30));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(kLoudX + 1, 30));
        QCOMPARE(seeks.count(), 3);
        QCOMPARE(seeks.at(0).at(0).value<std::int64_t>(), kLoudX * 128);
        QCOMPARE(seeks.at(1).at(0).value<std::int64_t>(), (kLoudX + 1) * 128);
        QCOMPARE(seeks.at(2).at(0).value<std::int64_t>(), (kLoudX + 1) * 128);
    }

    void waveformWhereLoudNoneWhereSilent() {
        view->showSong(loudThenSilent());
        const QImage image = view->grab().toImage();
        // 199 is the last loud column, frames 25472 to 25599, and 200 the first silent one, so a
        // waveform shifted by a single column fails.
        for (int x : {2, kLoudX, 199}) {  // the position line covers 0 and 1
            QCOMPARE(image.pixelColor(x, kUpperY), kWaveform);
            QCOMPARE(image.pixelColor(x, kLowerY), kWaveform);
        }
        for (int x : {200, kSilentX, kWaveWidth - 1}) {
            QCOMPARE(image.pixelColor(x, kUpperY), base());
            QCOMPARE(image.pixelColor(x, kLowerY), base());
        }
    }

    // A recording peaking at -18 dBFS is drawn as tall as a loud one, its silence still flat.
    void quietSongDrawnAtAReadableHeight() {
        // Unscaled, 0.126 of the 30 pixels above the middle is under 4 pixels and could not reach
        // y = 12, 18 pixels away. The pixels match only if the drawing is scaled to the song's
        // peak.
        view->showSong(loudThenSilent(0.126F));
        const QImage image = view->grab().toImage();
        for (int x : {2, kLoudX, 199}) {
            QCOMPARE(image.pixelColor(x, kUpperY), kWaveform);
            QCOMPARE(image.pixelColor(x, kLowerY), kWaveform);
        }
        for (int x : {200, kSilentX}) {
            QCOMPARE(image.pixelColor(x, kUpperY), base());
        }
    }

    // The song announces its full length from the start but holds half of it. The missing half
    // shows the not-decoded colour on the middle line and plain background above it, so it can be
    // told from decoded audio.
    void waveformGrowsWhileDecoding() {
        auto song = std::make_shared<Song>(kRate, kTotal, kTotal);
        appendBlock(*song, 0.8F);
        view->showSong(song);
        QImage image = shown();
        QCOMPARE(image.pixelColor(kLoudX, kUpperY), kWaveform);
        QCOMPARE(image.pixelColor(kSilentX, kUpperY), base());
        QCOMPARE(image.pixelColor(kSilentX, 30), kNotDecoded);

        // The view shares this Song, so the new samples are already within its reach and
        // refreshDecoding() is what makes it draw them. The block is loud this time, to differ
        // from the gap it replaces.
        appendBlock(*song, 0.8F);
        song->finish();
        view->refreshDecoding();
        image = shown();
        QCOMPARE(image.pixelColor(kSilentX, kUpperY), kWaveform);
        QCOMPARE(image.pixelColor(kSilentX, 30), kWaveform);
    }

    // Works in the silent half, where the background is plain. The line is two columns wide, x and
    // x + 1, so both must be restored when it moves on.
    void positionLineMovesAndLeavesNothingBehind() {
        view->showSong(loudThenSilent());
        QSignalSpy seeks(view.get(), &SongStripView::seekRequested);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(kSilentX, 30));
        QCOMPARE(seeks.count(), 1);
        // The line drawn at the frame a click asked for is under the click.
        view->showPosition(seeks.last().at(0).value<std::int64_t>());
        QImage image = shown();
        QCOMPARE(image.pixelColor(kSilentX, kUpperY), kPosition);
        QCOMPARE(image.pixelColor(kSilentX + 1, kLowerY), kPosition);
        QCOMPARE(image.pixelColor(kSilentX - 1, kUpperY), base());

        // Five frames into column 350: 44805 / 128 is just over 350, and the line stands on the
        // column that contains the frame.
        view->showPosition(350 * 128 + 5);
        image = shown();
        QCOMPARE(image.pixelColor(350, kUpperY), kPosition);
        QCOMPARE(image.pixelColor(kSilentX, kUpperY), base());
        QCOMPARE(image.pixelColor(kSilentX + 1, kLowerY), base());
    }

    void markersAndTheLoopSpan() {
        view->showSong(loudThenSilent());
        // Puts the position line in the last column, 399, away from every pixel checked below.
        view->showPosition(kTotal - 1);
        const int a = 250;
        const int b = 350;
        view->showLoop(a * 128, b * 128, false);
        QImage image = shown();
        QCOMPARE(image.pixelColor(a, kLowerY), kMarker);
        QCOMPARE(image.pixelColor(b, kLowerY), kMarker);
        QCOMPARE(image.pixelColor(kSilentX, kLowerY), base());

        // The same markers with looping on: the span between them is now shaded. The probes 5
        // pixels to either side of a marker stay clear of its line and show that the shade stops
        // at A and B.
        view->showLoop(a * 128, b * 128, true);
        image = shown();
        const QColor shaded = image.pixelColor(kSilentX, kLowerY);
        QVERIFY(shaded != base());
        QCOMPARE(image.pixelColor(a + 5, kLowerY), shaded);
        QCOMPARE(image.pixelColor(a - 5, kLowerY), base());
        QCOMPARE(image.pixelColor(b + 5, kLowerY), base());

        view->showLoop(std::nullopt, std::nullopt, false);
        image = shown();
        QCOMPARE(image.pixelColor(a, kLowerY), base());
        QCOMPARE(image.pixelColor(kSilentX, kLowerY), base());
    }

    void descriptionFollowsPositionAndLoop() {
        auto* interface = QAccessible::queryAccessibleInterface(view.get());
        QCOMPARE(interface->text(QAccessible::Name), QStringLiteral("曲の位置"));

        view->showSong(loudThenSilent());
        QCOMPARE(description(), QStringLiteral("0:00.0 / 0:51.2"));
        view->showPosition(12345);
        QCOMPARE(description(), QStringLiteral("0:12.3 / 0:51.2"));
        view->showLoop(10000, 20000, true);
        QCOMPARE(description(), QStringLiteral("0:12.3 / 0:51.2、A 0:10.0、B 0:20.0、ループ中"));
        view->showLoop(10000, 20000, false);
        QCOMPARE(description(), QStringLiteral("0:12.3 / 0:51.2、A 0:10.0、B 0:20.0"));
        // Looping is on but B is missing, so there is no span to repeat and the text leaves out
        // the loop state. The position set afterwards keeps the A already shown.
        view->showLoop(10000, std::nullopt, true);
        QCOMPARE(description(), QStringLiteral("0:12.3 / 0:51.2、A 0:10.0"));
        view->showPosition(kTotal);
        QCOMPARE(description(), QStringLiteral("0:51.2 / 0:51.2、A 0:10.0"));
    }
};

// The class has Q_OBJECT in a .cpp, so moc's output is included after it; without that the
// meta-object code is undefined at link time.
QTEST_MAIN(SongStripViewTest)
#include "SongStripViewTest.moc"
