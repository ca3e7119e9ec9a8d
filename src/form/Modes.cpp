/*
 * Keeps three things in step when the user moves between pages: the page shown, the mode item, and
 * the record of the current and previous page. A change is recorded first, because the record
 * tells whether Tempo was just left or entered, and that decides whether the melody is emptied.
 * When the user declines, the saved values are put back. The idle refresh then derives the status
 * texts, help labels and highlights from the page, the focus and the changed flag.
 */
#include "Modes.h"

#include "Resets.h"

namespace kavrel {

namespace {

int nextIndex(int index) {
    return index == kSendMidiPage ? kTempoPage : index + 1;
}

void recordPage(Presentation& view, int page) {
    view.previousPage = view.currentPage;
    view.currentPage = page;
}

// Holds only right after recordPage: from Tempo to Melody the record reads previous Tempo, current
// Melody.
bool leftTempo(const Presentation& view) {
    return view.currentPage > kTempoPage && view.previousPage == kTempoPage;
}

}  // namespace

void choosePage(Workspace& ws, int page) {
    Presentation& view = ws.view;
    const int earlierPrevious = view.previousPage;
    const int earlierCurrent = view.currentPage;
    recordPage(view, page);
    ws.view.focus = Focus::MelodyList;
    // By now the window already shows the new page, so when the list is kept, page and mode must
    // go back along with the record.
    if (leftTempo(view) && !clearListUnlessKept(ws)) {
        view.previousPage = earlierPrevious;
        view.currentPage = earlierCurrent;
        ws.view.page = earlierCurrent;
        ws.view.mode = earlierCurrent;
        return;
    }
    if (view.currentPage == kTempoPage && view.previousPage > kTempoPage && !ws.melody.empty()) {
        if (ws.dialogs.askYesNo("Tempo切り替えの際、リストをクリアします\nいいですか？",
                                UserDialogs::Default::No)) {
            // New phrase acts on the mode being left; from sendMIDI it must still empty the
            // list, as the question promised, so it runs as in Tempo mode.
            if (ws.view.mode == kSendMidiPage) {
                ws.view.mode = kTempoPage;
            }
            newPhrase(ws);
        } else {
            // After recordPage, previousPage is the page just left, so it must be read before the
            // older value is restored. Coming from Melody, No makes Melody the page shown and the
            // current page again.
            ws.view.page = view.previousPage;
            view.previousPage = earlierPrevious;
            view.currentPage = ws.view.page;
        }
    }
    ws.view.mode = ws.view.page;
}

void chooseMode(Workspace& ws, int item) {
    ws.view.mode = item;
    if (item >= kTempoPage && item <= kSendMidiPage) {
        ws.view.page = item;
        // The page shown is the page recorded, or a later tab change would take the page
        // left behind for Tempo and empty the melody.
        if (ws.view.currentPage != item) {
            recordPage(ws.view, item);
        }
    }
}

void cycleMode(Workspace& ws) {
    const int earlierPage = ws.view.page;
    const int earlierMode = ws.view.mode;
    const int earlierPrevious = ws.view.previousPage;
    const int earlierCurrent = ws.view.currentPage;
    // Page and mode each advance from their own value. The wrap from sendMIDI to Tempo asks
    // nothing and keeps the rows; it is the next step out of Tempo that may empty them.
    ws.view.page = nextIndex(ws.view.page);
    ws.view.mode = nextIndex(ws.view.mode);
    recordPage(ws.view, ws.view.page);
    if (leftTempo(ws.view) && !clearListUnlessKept(ws)) {
        ws.view.page = earlierPage;
        ws.view.mode = earlierMode;
        ws.view.previousPage = earlierPrevious;
        ws.view.currentPage = earlierCurrent;
    }
    ws.view.focus = Focus::MelodyList;
}

void idleRefresh(Workspace& ws) {
    Presentation& view = ws.view;
    const bool listFocused = view.focus == Focus::MelodyList;
    const bool barRollFocused = view.focus == Focus::BarRoll;
    if (view.page == kMelodyPage) {
        std::string text;
        if (listFocused) {
            text = "LV ON";
            view.listHighlighted = true;
            view.listHelpVisible = true;
            view.barRollHelpVisible = false;
        } else {
            text = "LV OFF";
            view.listHighlighted = false;
            view.listHelpVisible = false;
        }
        // The second half is appended to the first, so focus on the list gives "LV ON GD OFF".
        // This block runs last and so has the final say on the bar roll's help label.
        if (barRollFocused) {
            text += " GD ON";
            view.barRollBold = true;
            view.barRollHelpVisible = true;
            view.listHelpVisible = false;
        } else {
            text += " GD OFF";
            view.barRollBold = false;
            view.barRollHelpVisible = false;
        }
        view.status.focus = text;
    } else {
        view.listHelpVisible = false;
        view.barRollHelpVisible = false;
        view.listHighlighted = false;
    }
    // The text is touched only when it disagrees with the flag, as this runs after every batch of
    // events.
    if (ws.changed && view.status.changed.empty()) {
        view.status.changed = "変更";
    } else if (!ws.changed && !view.status.changed.empty()) {
        view.status.changed.clear();
    }
}

std::string versionMessage() {
    return "Kavrel v0.10\n耳で聴いたメロディを書き取るための道具です。\n(c) Kavrel 開発チーム";
}

}  // namespace kavrel
