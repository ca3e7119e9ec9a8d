/*
 * Keeps the page shown, the mode selected and the recorded pages in step when any of them changes,
 * and derives the help and status displays from the focus. The state holds one step of history,
 * previousPage and currentPage, from which choosePage and cycleMode tell whether Tempo was just
 * left. Both record the move first and put the earlier values back if clearListUnlessKept returns
 * false; chooseMode records without asking.
 */
#include "Modes.h"

#include "Resets.h"

namespace kavrel {

namespace {

int nextIndex(int index) {
    return index == kSendMidiPage ? kTempoPage : index + 1;
}

void recordPage(SharedState& state, int page) {
    // The old current page must be copied before it is overwritten, or both fields would name the
    // new page.
    state.previousPage = state.currentPage;
    state.currentPage = page;
}

bool leftTempo(const SharedState& state) {
    return state.currentPage > kTempoPage && state.previousPage == kTempoPage;
}

}  // namespace

// form.page must already hold `page` on entry: the last line takes the mode from it, and this
// method itself writes it only to turn a change back.
void choosePage(Workspace& ws, int page) {
    SharedState& state = ws.state;
    const int earlierPrevious = state.previousPage;
    const int earlierCurrent = state.currentPage;
    recordPage(state, page);
    ws.form.focus = Focus::MelodyList;
    if (leftTempo(state) && !clearListUnlessKept(ws)) {
        state.previousPage = earlierPrevious;
        state.currentPage = earlierCurrent;
        ws.form.page = earlierCurrent;
        ws.form.mode = earlierCurrent;
        return;
    }
    if (state.currentPage == kTempoPage && state.previousPage > kTempoPage && !ws.melody.empty()) {
        if (ws.dialogs.askYesNo("Tempo切り替えの際、リストをクリアします\nいいですか？",
                                UserDialogs::Default::No)) {
            // New phrase acts on the mode being left; from sendMIDI it must still empty the
            // list, as the question promised, so it runs as in Tempo mode.
            if (ws.form.mode == kSendMidiPage) {
                ws.form.mode = kTempoPage;
            }
            newPhrase(ws);
        } else {
            // previousPage still names the page just left, so it is read before being restored:
            // coming from Melody, page and currentPage both return to 1.
            ws.form.page = state.previousPage;
            state.previousPage = earlierPrevious;
            state.currentPage = ws.form.page;
        }
    }
    ws.form.mode = ws.form.page;
}

// An item outside the three pages, such as -1, changes the mode alone and leaves the page and its
// history as they were.
void chooseMode(Workspace& ws, int item) {
    ws.form.mode = item;
    if (item >= kTempoPage && item <= kSendMidiPage) {
        ws.form.page = item;
        // The page shown is the page recorded, or a later tab change would take the page
        // left behind for Tempo and empty the melody.
        if (ws.state.currentPage != item) {
            recordPage(ws.state, item);
        }
    }
}

void cycleMode(Workspace& ws) {
    const int earlierPage = ws.form.page;
    const int earlierMode = ws.form.mode;
    const SharedState earlier = ws.state;
    // Page and mode advance separately, each wrapping from sendMIDI (2) to Tempo (0), so if they
    // differed before, they still differ after.
    ws.form.page = nextIndex(ws.form.page);
    ws.form.mode = nextIndex(ws.form.mode);
    recordPage(ws.state, ws.form.page);
    if (leftTempo(ws.state) && !clearListUnlessKept(ws)) {
        ws.form.page = earlierPage;
        ws.form.mode = earlierMode;
        // Only the two page fields go back; assigning the whole copy would also undo any other
        // change made to the state since it was taken.
        ws.state.previousPage = earlier.previousPage;
        ws.state.currentPage = earlier.currentPage;
    }
    ws.form.focus = Focus::MelodyList;
}

void idleRefresh(Workspace& ws) {
    FormValues& form = ws.form;
    const bool listFocused = form.focus == Focus::MelodyList;
    const bool barRollFocused = form.focus == Focus::BarRoll;
    if (form.page == kMelodyPage) {
        std::string text;
        if (listFocused) {
            text = "LV ON";
            form.listHighlighted = true;
            form.listHelpVisible = true;
            form.barRollHelpVisible = false;
        } else {
            text = "LV OFF";
            form.listHighlighted = false;
            form.listHelpVisible = false;
        }
        // The list branch has already run, so with the bar roll focused the panel reads "LV OFF GD
        // ON", and with neither focused "LV OFF GD OFF".
        if (barRollFocused) {
            text += " GD ON";
            form.barRollBold = true;
            form.barRollHelpVisible = true;
            form.listHelpVisible = false;
        } else {
            text += " GD OFF";
            form.barRollBold = false;
            form.barRollHelpVisible = false;
        }
        form.status[1] = text;
    } else {
        form.listHelpVisible = false;
        form.barRollHelpVisible = false;
        form.listHighlighted = false;
    }
    // Only whether the panel is empty is compared with `changed`, so a repeated call leaves it
    // untouched.
    if (ws.state.changed && form.status[3].empty()) {
        form.status[3] = "変更";
    } else if (!ws.state.changed && !form.status[3].empty()) {
        form.status[3].clear();
    }
}

std::string versionMessage() {
    return "Kavrel v0.10\n耳で聴いたメロディを書き取るための道具です。\n(c) Kavrel 開発チーム";
}

}  // namespace kavrel
