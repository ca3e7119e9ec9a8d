#pragma once

#include <array>
#include <string>

namespace kavrel {

// Page indexes of the mode pages; the mode radio group uses the same numbers.
enum Page : int { kTempoPage = 0, kMelodyPage = 1, kSendMidiPage = 2 };

// Controls whose focus the handlers ask about or move to.
enum class Focus {
    Other,
    TitleEdit,        // Edit3
    PhraseNameEdit,   // Edit4
    MelodyList,       // ListView1
    BarRoll,          // StringGrid1
    AccidentalGroup,  // RadioGroup3
    OtherTextBox      // any other edit box: file path, min=, 分解能=, start bar, key timing, …
};

// While an edit box has the focus, typed characters belong to it and are never commands.
inline bool isTextBox(Focus focus) {
    return focus == Focus::TitleEdit || focus == Focus::PhraseNameEdit ||
           focus == Focus::OtherTextBox;
}

// The bar roll grid as text cells: row 0 is the header (beat digits, and the beats per bar
// in column 0), row 1 holds "1", "0" or "" for each of the 160 steps.
struct BarRollCells {
    static constexpr int kColumns = 161;
    std::array<std::string, kColumns> header;
    std::array<std::string, kColumns> steps;
    int currentColumn = 1;   // the cursor, 1 to 160
    int playingColumn = -1;  // the step the preview sounds (the playhead), -1 none
};

// The minimum-note items of ComboBox1 and ComboBox2.
inline const std::array<std::string, 4> kNoteValueItems = {"１６分音符", "８分音符", "４分音符",
                                                           "２分音符"};

// Everything the window's controls show, as the handlers read and write it. The window is a
// view of these values: it shows them after every handler and writes user edits back.
struct FormValues {
    int mode = kTempoPage;              // RadioGroup1 item
    int page = kTempoPage;              // PageControl1 page shown
    std::string targetHandle;           // Edit1, the sequencer window's handle
    std::string targetTitle;            // Edit2, its title
    std::string startBar = "1";         // EdtStart
    std::string keyTiming = "100";      // Edtkeytiming, ms
    std::string searchResult;           // lbltitle, the window search's result
    bool searchFailed = false;          // lbltitle in red rather than black
    std::array<std::string, 4> status;  // StatusBar1 panels
    Focus focus = Focus::Other;
    int selectedRow = -1;                 // ListView1 selection, -1 none
    int selectedPhrase = -1;              // LBBikouList selection, -1 none
    int scrollToRow = -1;                 // a row the list should bring into view, -1 none
    bool transposeMenuRequested = false;  // PopTransPort is to open over the list
    int playingRow = -1;                  // the row the preview sounds: "♪" as its timing
    bool listHelpVisible = false;         // Label10
    bool barRollHelpVisible = false;      // Label9
    bool listHighlighted = false;         // the pale mint background of ListView1
    bool barRollBold = false;
    bool audition = true;  // AuditionBox "音で確認": a note whose pitch a key changed sounds
    BarRollCells barRoll;
};

}  // namespace kavrel
