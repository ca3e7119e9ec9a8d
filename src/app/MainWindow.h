#pragma once

#include <QMainWindow>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

#include "NativeKeyStamps.h"
#include "ThreadJobRunner.h"
#include "WindowBackends.h"
#include "form/MainForm.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMouseEvent;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTimer;
class QLayout;
class QTabWidget;
class QTableView;

namespace kavrel {

class BarRollView;
class MelodyTableModel;
class QtOwnWindow;
class SongStripView;

// The one window of Kavrel: a view of the main form's values. Every event it receives goes
// to the form, after which the window shows the form's values again. Its controls are built
// in MainWindowLayout.cpp, bound to the form in MainWindow.cpp and its events are taken in
// MainWindowEvents.cpp.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(const WindowBackends& backends, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainForm& form() { return form_; }

    // Opens a song as "曲を開く…" and a dropped audio file do. `path` is the file's name as
    // the system has it, byte for byte: one that is not UTF-8 still opens.
    void openSongFile(const std::string& path);
    // `kavrel FILE`: a work or a song, by what the file holds.
    void openFilePath(const std::string& path);
    // Audio files go to the song; anything else dropped is a phrase file.
    static bool isSongFile(const QString& path);

    // Shows the form's values in the controls (only what differs, so editing is undisturbed).
    void showValues();
    // The application's idle moment: all pending events are handled.
    void idle();

    // Height the window's outer frame never goes below, in pixels.
    static constexpr int kMinimumFrameHeight = 640;
    // The client area a new window opens with.
    static constexpr int kClientWidth = 872;
    static constexpr int kClientHeight = 690;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildLayout();
    QWidget* buildTempoPage();
    QWidget* buildMelodyPage();
    QWidget* buildSendMidiPage();
    QWidget* buildPhraseGroup();
    void buildMenus();
    // The menu bar: every command with its key (MainWindowMenuBar.cpp).
    void buildMenuBar();
    // An item at the end of `menu` that shows `key` beside its caption (nothing when empty) and
    // runs `handler` through dispatch. The key itself goes its own way, as without the menu.
    QAction* addMenuItem(QMenu* menu, const char* caption, const char* key,
                         std::function<void()> handler);
    // What a key of the form's would do, from the menu: pressed and released at once.
    void pressFormKey(int virtualKey);
    void buildStatusBar();
    QWidget* buildSongStrip();
    // The transport above the strip; the volumes and "発音に合わせる" beside the bar roll's
    // caption.
    QLayout* buildTransportControls();
    QLayout* buildLevelControls();
    void bindSong();
    void showSong();
    void chooseSongFile();
    void bindControls();
    void bindEditing();
    QPoint transposeMenuPoint() const;
    void openRequestedMenus();
    void showUndoItems();
    void bindOutput();
    void refreshOutputChooser();
    void showChosenOutput();
    void showListedOutputs();
    void showOutputs(const std::vector<std::string>& names);
    int previewPageLength() const;
    // The synthesizer's soundfont, the metronome and the named loops (MainWindowSound.cpp).
    void buildBeatAndLoopControls();
    void bindSound();
    void showBeatAndLoops();
    void nameLoopMarker();
    void placeWindow(const std::optional<WindowPosition>& position);
    void keepMinimumHeight();
    void settlePosition();
    bool handleKey(QKeyEvent* event);
    void handleKeyRelease(const QKeyEvent* event);
    // The time a key went down: the X server's, whatever delayed the event on its way.
    uint32_t pressTime(const QKeyEvent* event);
    // After a message box, Qt may hand the key that opened it to the window once more.
    bool deliveredBefore(const QKeyEvent* event);
    bool openMelodyMenuFromKeyboard(QKeyEvent* event);
    void focusChanged(QWidget* now);
    Focus focusOf(const QWidget* widget) const;
    QWidget* widgetFor(Focus focus) const;
    void applyFocus();
    void writeSettings();
    // Button1 opens the store menu only on the release of the left button over it.
    bool storeButtonReleased(const QMouseEvent* event);
    // The screen point where the store menu opens.
    QPoint storeMenuPoint() const;
    // Files or folders dragged over any part of the window; true when the event was taken.
    bool handleDrag(QEvent* event);

    void showFileProgress();
    // The phrase list follows the book's names.
    void showPhraseNames(const PhraseBook& book);

    // Runs a form handler and shows the result.
    template <typename Handler>
    void dispatch(Handler&& handler);

    MainForm form_;
    // Saving and opening run here; it goes before the form, with its threads.
    std::unique_ptr<ThreadJobRunner> jobRunner_;
    std::unique_ptr<NativeKeyStamps> keyStamps_;
    struct DeliveredKey {
        int type = 0;
        int key = 0;
        quint64 timestamp = 0;
        bool operator==(const DeliveredKey&) const = default;
    };
    DeliveredKey lastKey_;
    SettingsStore& settings_;
    bool showing_ = false;  // true while showValues writes into the controls
    bool settingsWritten_ = false;
    std::optional<QPoint> pendingPosition_;  // the stored position, until the frame is known

    QLineEdit* titleEdit_ = nullptr;         // Edit3
    QLineEdit* filePathEdit_ = nullptr;      // Edit5
    QPushButton* saveFileButton_ = nullptr;  // Button19
    QTabWidget* pages_ = nullptr;            // PageControl1
    QButtonGroup* modeGroup_ = nullptr;      // RadioGroup1
    QPushButton* versionButton_ = nullptr;   // Button2
    QPushButton* midiTestButton_ = nullptr;  // Button13
    QComboBox* midiOutputBox_ = nullptr;     // the MIDI output the preview and the test use
    MidiOutput& midiOutput_;                 // whose destinations the chooser offers
    QComboBox* soundFontBox_ = nullptr;      // "音色": the built-in synthesizer's soundfont

    QLabel* tempoLabel_ = nullptr;        // LTempo
    QLabel* quarterNoteLabel_ = nullptr;  // Lmslength

    QComboBox* minimumNoteBox_ = nullptr;         // ComboBox1
    QComboBox* minimumResolutionBox_ = nullptr;   // ComboBox2
    QLineEdit* minimumIntervalEdit_ = nullptr;    // Emin
    QLineEdit* resolutionEdit_ = nullptr;         // Ebunkainou
    QCheckBox* leadInBoxes_[4] = {};              // onpu2, onpu4, onpu8, onpu16
    QCheckBox* auditionBox_ = nullptr;            // "音で確認"
    QButtonGroup* timeSignatureGroup_ = nullptr;  // RadioGroup2
    QButtonGroup* accidentalGroup_ = nullptr;     // RadioGroup3
    QWidget* accidentalBox_ = nullptr;
    QLineEdit* phraseNameEdit_ = nullptr;       // Edit4
    QPushButton* storePhraseButton_ = nullptr;  // Button1
    QPushButton* analyseButton_ = nullptr;      // Button3 (hidden)

    QLineEdit* targetHandleEdit_ = nullptr;    // Edit1
    QPushButton* findWindowButton_ = nullptr;  // Button12
    QLineEdit* targetTitleEdit_ = nullptr;     // Edit2
    QLineEdit* startBarEdit_ = nullptr;        // EdtStart
    QPushButton* sendKeysButton_ = nullptr;    // Button11
    QPushButton* saveMidiButton_ = nullptr;    // "MIDI保存"
    QCheckBox* midiFromSongBox_ = nullptr;     // the song's time before the first note kept
    QLineEdit* keyTimingEdit_ = nullptr;       // Edtkeytiming
    QLabel* searchResultLabel_ = nullptr;      // lbltitle
    WindowServices& windows_;                  // the desktop's windows, for key sending
    std::unique_ptr<QtOwnWindow> ownWindow_;

    QPushButton* recallPhraseButton_ = nullptr;  // Button18
    QListWidget* phraseList_ = nullptr;          // LBBikouList
    PhraseBook::Entries shownPhrases_;           // what the phrase list shows
    std::optional<uint64_t> shownBookRevision_;  // the book's revision it showed last
    QPushButton* phraseUpButton_ = nullptr;      // PhraseUp
    QPushButton* phraseDownButton_ = nullptr;    // PhraseDown
    QPushButton* deleteLastButton_ = nullptr;    // Button4

    QPushButton* redrawButton_ = nullptr;  // Button7
    BarRollView* barRoll_ = nullptr;       // StringGrid1
    QTableView* melodyView_ = nullptr;     // ListView1
    MelodyTableModel* melodyModel_ = nullptr;
    QLabel* generalHelp_ = nullptr;   // Label16
    QLabel* barRollHelp_ = nullptr;   // Label9
    QLabel* listHelp_ = nullptr;      // Label10
    QLabel* statusPanels_[4] = {};    // StatusBar1 panels
    QLabel* fileProgress_ = nullptr;  // how far a save or an open has come

    QMenu* storePhraseMenu_ = nullptr;  // PopupMenu1
    QMenu* melodyMenu_ = nullptr;       // PopMelody
    QAction* undoItem_ = nullptr;       // UndoItem, the last items of PopMelody
    QAction* redoItem_ = nullptr;       // RedoItem
    QMenu* transposeMenu_ = nullptr;    // PopTransPort
    // The menu bar's menus, for the items other parts of the window add.
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* songMenu_ = nullptr;
    QMenu* previewMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;

    SongStripView* songStrip_ = nullptr;
    std::shared_ptr<const Song> shownSong_;  // what the strip draws
    QToolButton* openSongButton_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* rewindButton_ = nullptr;
    QToolButton* markAButton_ = nullptr;
    QToolButton* markBButton_ = nullptr;
    QToolButton* loopButton_ = nullptr;
    QToolButton* metronomeButton_ = nullptr;  // "b"
    QComboBox* loopMarkerBox_ = nullptr;      // the song's named loops, 1 to 9
    QToolButton* loopNameButton_ = nullptr;   // names the loop chosen in the box
    std::string shownLoops_;                  // what the box lists, to fill it only on a change
    QSpinBox* speedBox_ = nullptr;
    QSpinBox* songVolumeBox_ = nullptr;
    QSpinBox* noteVolumeBox_ = nullptr;
    QCheckBox* snapBox_ = nullptr;       // "発音に合わせる"
    QSpinBox* lowestNoteBox_ = nullptr;  // "音域": the suggested pitches' range
    QSpinBox* highestNoteBox_ = nullptr;
    QLabel* rangeFromSongLabel_ = nullptr;  // "曲から": the range was found in the song
    QLabel* songProgress_ = nullptr;        // how far the song's decoding or onset finding has come
    QLabel* songHelp_ = nullptr;            // the song's keys in the help panel
    QTimer* tickTimer_ = nullptr;           // follows the song and the quiet sound output
};

template <typename Handler>
void MainWindow::dispatch(Handler&& handler) {
    handler();
    showValues();
    showListedOutputs();
    openRequestedMenus();
}

}  // namespace kavrel
