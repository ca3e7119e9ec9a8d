// The undo history's cost with a full work: a book of 1,000 phrases of 160 notes and a melody
// of 160 notes. Times the user actions that make steps (a pitch changed, a phrase stored over
// the selected one), undo and redo, and the memory the 1,000 kept steps take.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "form/MainForm.h"
#include "model/VirtualKey.h"

namespace {

using namespace kavrel;

class NoDialogs : public UserDialogs {
  public:
    void showMessage(const std::string&) override {}
    bool askYesNo(const std::string&, Default) override { return true; }
    void showError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    std::optional<std::string> chooseFileToOpen(const std::string&) override { return {}; }
};

// Resident memory in MB, from /proc/self/statm.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Microseconds per run of `action`, over `count` runs.
double microsecondsEach(int count, const std::function<void(int)>& action) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        action(i);
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / count;
}

}  // namespace

int main() {
    NoDialogs dialogs;
    MainForm form(dialogs);
    Workspace& ws = form.workspace();
    Presentation& values = ws.view;
    values.mode = values.page = kMelodyPage;
    values.focus = Focus::MelodyList;
    std::vector<MelodyRow> rows{MelodyRow{{"5230015", "", "", "", "", "", ""}}};
    for (int row = 1; row <= 160; ++row) {
        rows.push_back(MelodyRow{{std::to_string(5230015 + 125 * row), "125", "100", "1", "4", "C",
                                  std::to_string(48 + row % 36)}});
    }
    ws.melody.replaceAll(rows);

    const double start = residentMb();
    constexpr int kPhrases = 1000;
    const double store = microsecondsEach(kPhrases, [&](int i) {
        ws.phrase.name = "フレーズ" + std::to_string(i);
        form.storePhraseAsNew();
    });
    const double withBook = residentMb();
    std::printf("book of %d phrases stored: %.1f MB, %.0f us a store\n", kPhrases, withBook - start,
                store);

    values.selectedRow = 80;
    const double pitch =
        microsecondsEach(1000, [&](int i) { form.keyDown(i % 2 == 0 ? kVkF8 : kVkF7, 0); });
    const double withPitches = residentMb();
    std::printf("1,000 pitch steps: %.0f us each, %.1f MB kept\n", pitch, withPitches - withBook);

    // The stored phrase differs each time: a pitch step, then the store over phrase 500.
    values.selectedPhrase = 500;
    const double over = microsecondsEach(500, [&](int i) {
        form.keyDown(i % 2 == 0 ? kVkF8 : kVkF7, 0);
        form.storePhraseOverSelected();
    });
    const double withStores = residentMb();
    std::printf(
        "500 pitch steps each with a store over one phrase: %.0f us the pair, %.1f MB kept\n", over,
        withStores - withPitches);

    const double undo = microsecondsEach(1000, [&](int) { form.undo(); });
    const double redo = microsecondsEach(1000, [&](int) { form.redo(); });
    std::printf("undo %.0f us, redo %.0f us (a step over the 1,000-phrase book)\n", undo, redo);
    return 0;
}
