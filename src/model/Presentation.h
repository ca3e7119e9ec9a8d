#pragma once

#include <array>
#include <string>

namespace kavrel {

// Page indexes of the mode pages; the mode radio group uses the same numbers.
enum Page : int { kTempoPage = 0, kMelodyPage = 1, kSendMidiPage = 2 };

// Controls whose focus the handlers ask about or move to.
enum class Focus {
    Other,
    TitleEdit,        // the title box
    PhraseNameEdit,   // the phrase name box
    MelodyList,       // the melody list
    BarRoll,          // the bar roll grid
    AccidentalGroup,  // the "半音表記" radio group
    OtherTextBox      // any other edit box: file path, min=, 分解能=, start bar, key timing, …
};

// While an edit box has the focus, typed characters belong to it and are never commands.
inline bool isTextBox(Focus focus) {
    return focus == Focus::TitleEdit || focus == Focus::PhraseNameEdit ||
           focus == Focus::OtherTextBox;
}

// The bar roll grid as text cells: row 0 is the header (beat digits, and the beats per bar
// in column 0), row 1 holds "1", "0" or "" for each of the 160 steps. The bar lines follow
// `beatsPerBar`, which changes with the header's label only: a work without a time signature
// keeps the bars it had.
struct BarRollCells {
    static constexpr int kColumns = 161;
    std::array<std::string, kColumns> header;
    std::array<std::string, kColumns> steps;
    int currentColumn = 1;   // the cursor, 1 to 160
    int playingColumn = -1;  // the step the preview sounds (the playhead), -1 none
    int beatsPerBar = 4;
};

// The status bar's four panels, in the order it shows them.
struct StatusPanels {
    static constexpr int kCount = 4;

    std::string step;     // "Step n": the taps counted since the last new work or phrase
    std::string focus;    // "LV ON GD OFF": whether the list and the bar roll have the focus
    std::string notice;   // "COPY元n", the copy's source row; "No Edit" from the bar roll
    std::string changed;  // "変更" while the melody differs from what the book last saw

    // Panel `index` (0 to 3) as the status bar shows them, left to right.
    const std::string& panel(int index) const {
        const std::string* const panels[kCount] = {&step, &focus, &notice, &changed};
        return *panels[index];
    }
    bool operator==(const StatusPanels&) const = default;
};

// What the window shows beside the work, the phrase and the melody: which page and control,
// the status panels, selections, help and highlights, and requests the window carries out.
// The window shows these values after every handler and writes user edits back.
struct Presentation {
    int mode = kTempoPage;      // the mode radio group's item
    int page = kTempoPage;      // the page shown
    int currentPage = 0;        // the page the handlers last saw: 0 Tempo, 1 Melody, 2 sendMIDI
    int previousPage = -1;      // the page before it, -1 none
    std::string searchResult;   // the window search's result
    bool searchFailed = false;  // the result in red rather than black
    StatusPanels status;
    std::string fileProgress;  // "保存中… 45%" while a save or an open runs, else empty
    Focus focus = Focus::Other;
    int selectedRow = -1;                 // the melody list's selection, -1 none
    int selectedPhrase = -1;              // the phrase list's selection, -1 none
    int scrollToRow = -1;                 // a row the list should bring into view, -1 none
    bool transposeMenuRequested = false;  // the transposition menu is to open over the list
    int playingRow = -1;                  // the row the preview sounds: "♪" as its timing
    bool listHelpVisible = false;         // the melody list's key help
    bool barRollHelpVisible = false;      // the bar roll's key help
    bool listHighlighted = false;         // the pale mint background of the melody list
    bool barRollBold = false;
    bool audition = true;      // "音で確認": a note whose pitch a key changed sounds
    bool snapToOnsets = true;  // "発音に合わせる": analysing moves song-timed taps to the onsets
    // "音域": the MIDI notes a pitch suggested from the song may take (C3–C6).
    int lowestSuggestedNote = 48;
    int highestSuggestedNote = 84;
    bool rangeChosen = false;    // the user set "音域"; else the default or found in the song
    bool rangeFromSong = false;  // "音域" holds the range found in the song's tapped line
    std::string songProgress;    // the song's decoding or onset finding, else empty
    BarRollCells barRoll;
};

}  // namespace kavrel
