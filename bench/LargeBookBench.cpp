// The window with a large phrase book: storing a phrase and moving one (each with the event pass
// after it, where the list lays itself out again), a key with its idle pass and an idle pass
// alone, with 100 and with 10,000 phrases of 170 rows (about 12 million phrase
// lines), on the real window (offscreen) over the test fakes; then saving the large work to a
// file: the time the window thread is held, and the time until the file is written.
//
//   QT_QPA_PLATFORM=offscreen bench_large_book [rounds]
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeDesktop.h"
#include "LargeWork.h"
#include "ManualClock.h"
#include "MemorySettings.h"
#include "RecordingMidiOutput.h"
#include "ScriptedDialogs.h"
#include "app/MainWindow.h"
#include "model/VirtualKey.h"
#include "phrases/FileAccess.h"
#include "phrases/PhraseFile.h"

namespace {

using namespace kavrel;
using Clock = std::chrono::steady_clock;

double msOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median = 0;
    double worst = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// One window over fakes with a book of `phrases` phrases and a melody of 170 rows.
class Bench {
  public:
    explicit Bench(int phrases) : output_(clock_) {
        window_ = std::make_unique<MainWindow>(
            WindowBackends{dialogs_, settings_, output_, desktop_, {}});
        window_->show();
        Workspace& ws = window_->form().workspace();
        for (int i = 1; i <= phrases; ++i) {
            ws.work.phrases.append(bench::makePhrase(i));
        }
        std::vector<MelodyRow> rows{MelodyRow{{"5230015", "", "", "", "", "", ""}}};
        for (int row = 1; row < 170; ++row) {
            rows.push_back(MelodyRow{{std::to_string(5230015 + 125 * row), "125", "100", "1", "4",
                                      "C", std::to_string(48 + row % 36)}});
        }
        ws.melody.replaceAll(rows);
        ws.view.mode = ws.view.page = kMelodyPage;
        ws.view.selectedRow = 5;
        window_->idle();
        QApplication::processEvents();
    }

    Workspace& ws() { return window_->form().workspace(); }
    MainWindow& window() { return *window_; }
    testing::ScriptedDialogs& dialogs() { return dialogs_; }

    template <typename T>
    T* find(const char* name) {
        return window_->findChild<T*>(QString::fromLatin1(name));
    }

  private:
    testing::ScriptedDialogs dialogs_;
    testing::MemorySettings settings_;
    testing::ManualClock clock_;
    testing::RecordingMidiOutput output_;
    testing::FakeDesktop desktop_;
    std::unique_ptr<MainWindow> window_;
};

struct Figures {
    Spread store, move, key, idle;
};

Figures measure(int phrases, int rounds) {
    Bench bench(phrases);
    std::vector<double> store, move, key, idle;
    QAction* storeNew = bench.find<QAction>("N1");
    auto* up = bench.find<QPushButton>("PhraseUp");
    auto* down = bench.find<QPushButton>("PhraseDown");
    auto* list = bench.find<QTableView>("ListView1");
    list->setFocus();
    for (int round = 0; round < rounds; ++round) {
        bench.ws().phrase.name = "追加" + std::to_string(round);
        store.push_back(msOf([&] {
            storeNew->trigger();
            QApplication::processEvents();
        }));
        bench.ws().view.selectedPhrase = phrases / 2;
        bench.window().showValues();
        QApplication::processEvents();
        for (QPushButton* button : {up, down}) {
            move.push_back(msOf([&] {
                button->click();
                QApplication::processEvents();
            }));
        }
        key.push_back(msOf([&] {
            QTest::keyClick(list, Qt::Key_F8);
            bench.window().idle();
        }));
        idle.push_back(msOf([&] { bench.window().idle(); }));
    }
    for (const std::string& text : bench.dialogs().texts()) {
        if (text.find("保存") == std::string::npos) {
            std::fprintf(stderr, "shown: %s\n", text.c_str());
        }
    }
    return {spreadOf(store), spreadOf(move), spreadOf(key), spreadOf(idle)};
}

// Saving the large work with "ファイル保存": how long the click holds the window thread, and
// how long until the file is written (the same, while the save runs on the window thread).
void measureSave(int phrases) {
    Bench bench(phrases);
    const auto folder = std::filesystem::temp_directory_path() / "kavrel-large-book-bench";
    std::filesystem::create_directories(folder);
    bench.ws().work.settings.title = "大きな作品";
    bench.ws().work.settings.filePath = folder.string() + "/";
    bench.ws().file.unsaved = true;
    bench.window().showValues();
    auto* save = bench.find<QPushButton>("Button19");
    const auto start = Clock::now();
    const double held = msOf([&] { save->click(); });
    std::string lastShown;
    while (bench.ws().file.unsaved && Clock::now() - start < std::chrono::minutes(5)) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (std::getenv("SHOW_PROGRESS") && bench.ws().view.fileProgress != lastShown) {
            lastShown = bench.ws().view.fileProgress;
            std::printf("%8.1f ms %s\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                        lastShown.c_str());
        }
    }
    const double written = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto path = folder / "大きな作品-kvrl.txt";
    std::printf(
        "save %d phrases (%ju bytes): window thread held %7.1f ms, written after %7.1f ms\n",
        phrases,
        static_cast<std::uintmax_t>(std::filesystem::exists(path) ? std::filesystem::file_size(path)
                                                                  : 0),
        held, written);
    for (const std::string& text : bench.dialogs().texts()) {
        std::printf("  shown: %s\n", text.c_str());
    }
    // For scale: the save's steps on this thread, as the window thread took them before.
    const double direct = msOf([&] {
        const Work& work = bench.ws().work;
        std::vector<CharacterChange> changes;
        if (phraseFileRefusal(work)) {
            std::exit(1);
        }
        writeFileAtomically(path.string(), phraseFileBytes(work, &changes));
    });
    std::printf("the same steps on this thread:                          %7.1f ms\n", direct);
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    std::printf("median (worst) of %d rounds, ms\n", rounds);
    std::printf("%8s %18s %18s %18s %18s\n", "phrases", "store", "move", "key+idle", "idle");
    for (int phrases : {100, 10000}) {
        const Figures f = measure(phrases, rounds);
        std::printf("%8d %8.2f (%7.2f) %8.2f (%7.2f) %8.2f (%7.2f) %8.2f (%7.2f)\n", phrases,
                    f.store.median, f.store.worst, f.move.median, f.move.worst, f.key.median,
                    f.key.worst, f.idle.median, f.idle.worst);
    }
    measureSave(10000);
    return 0;
}
