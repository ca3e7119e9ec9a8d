// Tap timing fidelity: 100 Ctrl presses at known, uneven intervals go through the X server's
// XTest extension into the real window; XRecord tells the times the server stamped on them.
// The intervals the melody list records are compared with those, once with the window idle
// and once while it repaints a 1,000-row list without pause. Beside them, the error a
// handler would make that read a clock when the key reached it.
#include <QApplication>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "MemorySettings.h"
#include "ScriptedDialogs.h"
#include "XTestKeys.h"
#include "app/MainWindow.h"
#include "model/DecimalText.h"
#include "platform/SystemBackends.h"

using namespace kavrel;

namespace {

constexpr int kPresses = 100;

// The time a key reached the handlers, for the comparison.
class HandlingClock : public QObject {
  public:
    std::vector<int64_t> times;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key travels up from the focused control; count it once, where it starts.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control &&
            watched == QApplication::focusWidget()) {
            times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
        }
        return false;
    }
};

struct Stats {
    double median, p99, max;
};

Stats statsOf(std::vector<double> errors) {
    std::sort(errors.begin(), errors.end());
    auto at = [&](double q) {
        return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * errors.size()))];
    };
    return {at(0.5), at(0.99), errors.back()};
}

void run(const char* label, bool busy) {
    testing::ScriptedDialogs dialogs;
    testing::MemorySettings settings;
    SystemBackends system;
    MainWindow window({dialogs, settings, system.midiOutput, *system.windows,
                       &SystemBackends::preparePlayerThread});
    window.show();
    window.activateWindow();
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The busy load: a 1,000-row list whose every cell is rewritten and repainted non-stop.
    QStandardItemModel load(1000, 7);
    QTableView loadView;
    loadView.setModel(&load);
    loadView.resize(600, 400);
    QTimer churn;
    int generation = 0;
    QObject::connect(&churn, &QTimer::timeout, [&] {
        ++generation;
        for (int r = 0; r < 1000; ++r) {
            load.setData(load.index(r, generation % 7), generation);
        }
        loadView.viewport()->repaint();
    });
    if (busy) {
        loadView.show();
        churn.start(0);
    }

    HandlingClock clock;
    qApp->installEventFilter(&clock);
    testing::CtrlPressRecorder recorder;

    std::mt19937 random(42);
    std::uniform_int_distribution<unsigned> gap(120, 420);
    std::vector<unsigned> gaps{0};
    for (int i = 1; i < kPresses; ++i) {
        gaps.push_back(gap(random));
    }
    std::atomic<bool> done = false;
    std::thread injector([&] {
        testing::injectCtrlTaps(gaps);
        done = true;
    });
    while (!done || window.form().workspace().melody.size() < kPresses) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    injector.join();
    churn.stop();
    qApp->removeEventFilter(&clock);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const std::vector<uint32_t> truth = recorder.times();
    const MelodyList& melody = window.form().workspace().melody;
    std::vector<double> recordedErrors, handlingErrors;
    for (int i = 1; i < kPresses && i < static_cast<int>(truth.size()); ++i) {
        const double trueInterval = truth[i] - truth[i - 1];
        recordedErrors.push_back(std::abs(toInt(melody.field(i, Field::Interval)) - trueInterval));
        if (i < static_cast<int>(clock.times.size())) {
            handlingErrors.push_back(
                std::abs((clock.times[i] - clock.times[i - 1]) - trueInterval));
        }
    }
    const Stats recorded = statsOf(recordedErrors);
    const Stats handling = statsOf(handlingErrors);
    std::printf(
        "%-5s  recorded by Kavrel: median %.1f  p99 %.1f  max %.1f ms   |   clock read when "
        "handled: median %.1f  p99 %.1f  max %.1f ms   (%zu intervals%s)\n",
        label, recorded.median, recorded.p99, recorded.max, handling.median, handling.p99,
        handling.max, recordedErrors.size(),
        busy ? (", list repainted " + std::to_string(generation) + " times").c_str() : "");
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    run("idle", false);
    run("busy", true);
    return 0;
}
