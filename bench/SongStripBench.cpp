// The song strip over a five-minute song, offscreen: what one step of the playing position
// costs the window thread (two thin lines and the time repainted over the kept waveform)
// beside a paint that draws the waveform anew, as a new decoded length or width makes it.
// Alternated in one run; QT_QPA_PLATFORM=offscreen bench_song_strip [rounds].
#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/SongStripView.h"
#include "song/Song.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = std::int64_t{kRate} * 300;

// A song whose level swells and fades every few seconds, so that every column differs.
std::shared_ptr<kavrel::Song> fiveMinuteSong() {
    auto song = std::make_shared<kavrel::Song>(kRate, kFrames, kFrames);
    std::vector<float> chunk(2 * 4096);
    for (std::int64_t at = 0; at < kFrames; at += 4096) {
        const auto frames = static_cast<int>(std::min<std::int64_t>(4096, kFrames - at));
        for (int f = 0; f < frames; ++f) {
            const double t = static_cast<double>(at + f) / kRate;
            const auto v = static_cast<float>(0.45 * (1 + std::sin(t * 1.3)) * std::sin(t * 2760));
            chunk[2 * f] = v;
            chunk[2 * f + 1] = -v;
        }
        song->append(chunk.data(), frames);
    }
    song->finish();
    return song;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Counts the strip's paints, to be sure each step was painted within its measured time.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    kavrel::SongStripView strip;
    strip.resize(1200, 60);
    strip.show();
    QApplication::processEvents();
    strip.showSong(fiveMinuteSong());
    strip.repaint();
    PaintCounter counter;
    strip.installEventFilter(&counter);

    std::vector<double> step;
    std::vector<double> redraw;
    std::int64_t position = 0;
    for (int r = 0; r < rounds; ++r) {
        // 30 steps a second while playing: 1,470 frames each.
        position += kRate / 30;
        const int paintsBefore = counter.paints;
        auto start = Clock::now();
        strip.showPosition(position);
        // What the event loop does for a dirty window, here at once.
        QEvent request(QEvent::UpdateRequest);
        QApplication::sendEvent(&strip, &request);
        const double stepMs = msSince(start);
        // Most steps move the line by less than a pixel and leave the tenth: nothing to paint.
        if (counter.paints > paintsBefore) {
            step.push_back(stepMs);
        }

        // One pixel wider or narrower: the kept waveform no longer fits and is drawn anew.
        start = Clock::now();
        strip.resize(r % 2 == 0 ? 1201 : 1200, 60);
        strip.repaint();
        redraw.push_back(msSince(start));
    }
    if (step.empty()) {
        std::fprintf(stderr, "no step was painted\n");
        return 1;
    }
    std::printf("%zu of %d position steps painted\n", step.size(), rounds);
    std::printf("painted step (kept waveform): median %.3f ms, worst %.3f ms\n", median(step),
                *std::max_element(step.begin(), step.end()));
    std::printf("waveform drawn anew:          median %.3f ms, worst %.3f ms\n", median(redraw),
                *std::max_element(redraw.begin(), redraw.end()));
    std::printf("ratio of the medians: %.1fx\n", median(redraw) / median(step));
    return 0;
}
