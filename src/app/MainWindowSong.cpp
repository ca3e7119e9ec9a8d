// The song's part of the window: its controls beside the bar roll's caption, the strip above
// the bar roll, and the timer that follows it while it decodes or plays.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "MainWindow.h"
#include "NoteBox.h"
#include "QtText.h"
#include "SongStripView.h"
#include "ValueLabel.h"
#include "song/SongTransport.h"

namespace kavrel {

namespace {

// How often the strip follows a playing song: smooth enough for the eye, cheap for the CPU.
constexpr int kSongFollowMs = 40;

// Tool buttons: as wide as their captions, so the song's controls fit the window's width.
QToolButton* songButton(const char* caption, const char* objectName, const char* key) {
    auto* button = new QToolButton;
    button->setText(QString::fromUtf8(caption));
    button->setObjectName(QString::fromLatin1(objectName));
    // A click leaves the keyboard where it was (the list, the bar roll); Tab still reaches it.
    button->setFocusPolicy(Qt::TabFocus);
    // The key is shown as a tooltip and given to screen readers, but nothing is bound to it here.
    const QString shortcut = QString::fromUtf8(key);
    button->setToolTip(shortcut);
    button->setAccessibleDescription(shortcut);
    return button;
}

// Makes a box for percentages from lowest to 100. A starting value outside that range is clamped
// by setValue.
QSpinBox* percentBox(const char* objectName, int lowest, int step, int value) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(objectName));
    // Set before the value, because a new QSpinBox ends at 99 and would cut a starting value of
    // 100 down to that.
    box->setRange(lowest, 100);
    box->setSingleStep(step);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" %"));
    // valueChanged waits until typing is finished. With tracking on, typing 80 into a volume box
    // would first report 8.
    box->setKeyboardTracking(false);
    return box;
}

// A bound of the range the song's pitches are suggested in.
QSpinBox* noteBox(const char* objectName, const char* accessibleName, int value) {
    auto* box = new NoteBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setAccessibleName(QString::fromUtf8(accessibleName));
    box->setToolTip(QStringLiteral("曲から聴き取る音高の候補は、この音域から選びます"));
    box->setValue(value);
    return box;
}

// An & in the text makes Alt with that letter move the focus to buddy: "速さ(&S)" reaches the speed
// box with Alt+S.
QLabel* buddyCaption(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Judges by the suffix alone and does not open the file. Only the part after the last dot counts,
// in any case: "take.1.MP3" gives "mp3" and is a song, while a name without a dot gives an empty
// suffix and is not. The list matches the filter in chooseSongFile, so change both together.
bool MainWindow::isSongFile(const QString& path) {
    static const QStringList kSongSuffixes = {QStringLiteral("wav"),  QStringLiteral("flac"),
                                              QStringLiteral("ogg"),  QStringLiteral("oga"),
                                              QStringLiteral("opus"), QStringLiteral("mp3"),
                                              QStringLiteral("aif"),  QStringLiteral("aiff")};
    return kSongSuffixes.contains(QFileInfo(path).suffix().toLower());
}

QWidget* MainWindow::buildSongStrip() {
    songStrip_ = new SongStripView;
    songStrip_->setObjectName(QStringLiteral("SongStrip"));
    return songStrip_;
}

// Creates more than it places: the two volume boxes made here go into the row that
// buildLevelControls builds later.
QLayout* MainWindow::buildTransportControls() {
    openSongButton_ = songButton("曲を開く…", "OpenSongButton", "Ctrl+O (ファイルを開く…)");
    playButton_ = songButton("再生/一時停止", "PlayPauseButton", "F2");
    rewindButton_ = songButton("頭出し", "RewindButton", "F3");
    markAButton_ = songButton("A", "MarkAButton", "F4");
    markBButton_ = songButton("B", "MarkBButton", "F6");
    loopButton_ = songButton("ループ", "LoopButton", "F11");
    loopButton_->setCheckable(true);
    // Runs before the row is filled, since that row places metronomeButton_, loopMarkerBox_ and
    // loopNameButton_, which have to exist by then.
    buildBeatAndLoopControls();
    // The captions "A" and "B" say too little when read aloud, so the loop's start and end are
    // spelled out.
    markAButton_->setAccessibleName(QStringLiteral("A (ループの始め)"));
    markBButton_->setAccessibleName(QStringLiteral("B (ループの終わり)"));
    // Starts at the fastest speed. percentBox ends its range at 100, so a larger kFastestPercent
    // would be clamped.
    speedBox_ = percentBox("SpeedBox", SongTransport::kSlowestPercent, SongTransport::kPercentStep,
                           SongTransport::kFastestPercent);
    speedBox_->setAccessibleDescription(QStringLiteral("- で遅く、+ で速く"));
    songVolumeBox_ = percentBox("SongVolumeBox", 0, 10, 100);
    noteVolumeBox_ = percentBox("NoteVolumeBox", 0, 10, 100);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("曲")));
    // The element type is spelled out because the pointers have different types, from which no
    // common one can be deduced. The order is that on screen, from left to right.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             openSongButton_, playButton_, rewindButton_, markAButton_, markBButton_, loopButton_,
             metronomeButton_, loopMarkerBox_, loopNameButton_, buddyCaption("速さ(&S)", speedBox_),
             speedBox_}) {
        row->addWidget(widget);
    }
    row->addStretch(1);
    return row;
}

QLayout* MainWindow::buildLevelControls() {
    snapBox_ = new QCheckBox(QStringLiteral("発音に合わせる"));
    snapBox_->setObjectName(QStringLiteral("SnapToOnsetsBox"));
    snapBox_->setToolTip(QStringLiteral("解析のとき、タップを曲の発音の位置に合わせます"));
    // 48 and 84 stand until showSong puts in the form's own bounds.
    lowestNoteBox_ = noteBox("LowestNoteBox", "音域の下限", 48);
    highestNoteBox_ = noteBox("HighestNoteBox", "音域の上限", 84);
    rangeFromSongLabel_ = new QLabel(QStringLiteral("(曲から)"));
    rangeFromSongLabel_->setObjectName(QStringLiteral("RangeFromSongLabel"));
    rangeFromSongLabel_->setToolTip(
        QStringLiteral("入力したメロディーの音域を曲から見つけました。変えるとその音域を使います"));
    // Starts hidden; showSong shows it while the view's rangeFromSong is set.
    rangeFromSongLabel_->setVisible(false);
    auto* row = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             buddyCaption("曲の音量(&V)", songVolumeBox_), songVolumeBox_,
             buddyCaption("音符の音量(&U)", noteVolumeBox_), noteVolumeBox_, snapBox_,
             buddyCaption("音域(&R)", lowestNoteBox_), lowestNoteBox_,
             new QLabel(QStringLiteral("〜")), highestNoteBox_, rangeFromSongLabel_}) {
        row->addWidget(widget);
    }
    return row;
}

// Needs the controls from buildLayout, and must run once: a second call would connect everything
// again and run each handler twice.
void MainWindow::bindSong() {
    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(kSongFollowMs);
    // The idle pass after each tick shows what moved.
    connect(tickTimer_, &QTimer::timeout, this, [this] {
        // The timer also runs while a song merely plays. The form then needs no tick, but the
        // timeout still wakes the event loop so that the position is shown again.
        if (form_.wantsTicks()) {
            form_.tick();
        }
    });
    const auto onClick = [this](QToolButton* button, void (MainForm::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { dispatch([&] { (form_.*handler)(); }); });
    };
    // Connected without dispatch, so the file dialog runs outside it; openSongFile dispatches once
    // a file has been chosen.
    connect(openSongButton_, &QToolButton::clicked, this, &MainWindow::chooseSongFile);
    // Ctrl+O opens a work or a song, whichever the chosen file is.
    auto* openFile = new QAction(this);
    // The menu's Ctrl+O is mere text, so this binding does not compete with a second one for the
    // same keys.
    openFile->setShortcut(QKeySequence::Open);
    openFile->setShortcutContext(Qt::WindowShortcut);
    connect(openFile, &QAction::triggered, this, [this] {
        dispatch([&] {
            form_.shortcutTaken();  // the Ctrl of the chord is no tap
            form_.openFile();
        });
    });
    // The shortcut takes effect once its action belongs to a widget of the window, even though no
    // menu or button shows it.
    addAction(openFile);
    onClick(playButton_, &MainForm::playOrPauseSong);
    onClick(rewindButton_, &MainForm::rewindSong);
    onClick(markAButton_, &MainForm::markSongA);
    onClick(markBButton_, &MainForm::markSongB);
    // The click has already flipped the button when this runs, and showSong brings it back in line
    // with the song's loopOn. As clicked is used rather than toggled, that setChecked does not
    // call the handler again.
    onClick(loopButton_, &MainForm::toggleSongLoop);
    // Changes made while showing_ is set are dropped. setValue in showSong emits valueChanged too,
    // and unguarded it could come back to the form as the user's own edit.
    const auto onValue = [this](QSpinBox* box, void (MainForm::*handler)(int)) {
        connect(box, &QSpinBox::valueChanged, this, [this, handler](int value) {
            if (!showing_) {
                dispatch([&] { (form_.*handler)(value); });
            }
        });
    };
    onValue(speedBox_, &MainForm::setSongSpeed);
    onValue(songVolumeBox_, &MainForm::setSongVolume);
    onValue(noteVolumeBox_, &MainForm::setNoteVolume);
    onValue(lowestNoteBox_, &MainForm::setLowestSuggestedNote);
    onValue(highestNoteBox_, &MainForm::setHighestSuggestedNote);
    connect(snapBox_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!showing_) {
            dispatch([&] { form_.setSnapToOnsets(checked); });
        }
    });
    connect(songStrip_, &SongStripView::seekRequested, this,
            [this](std::int64_t frame) { dispatch([&] { form_.seekSong(frame); }); });
}

// A cancelled dialog returns an empty path and nothing happens. A file picked under "all files"
// still goes to openSong, whatever its suffix.
void MainWindow::chooseSongFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("曲を開く"), QString(),
        QStringLiteral("音声ファイル (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff);;"
                       "すべてのファイル (*)"));
    if (!path.isEmpty()) {
        openSongFile(filePath(path));
    }
}

void MainWindow::openSongFile(const std::string& path) {
    // The lambda holds path by reference, so it relies on dispatch calling it before returning.
    dispatch([&] { form_.openSong(path); });
}

void MainWindow::openFilePath(const std::string& path) {
    dispatch([&] { form_.openPath(path); });
}

// Copies the song's and the view's state into the controls. It is meant to be repeated, so most
// values are compared first and written when they differ, which spares needless signals. It also
// starts and stops the timer, so bindSong must have run.
void MainWindow::showSong() {
    const SongSession& song = form_.song();
    // The strip is handed a song when it changes, not on each pass; decoding progress, position
    // and loop are refreshed every time.
    if (song.song() != shownSong_) {
        shownSong_ = song.song();
        songStrip_->showSong(shownSong_);
    }
    songStrip_->refreshDecoding();
    songStrip_->showPosition(song.position());
    songStrip_->showLoop(song.loopA(), song.loopB(), song.loopOn());
    for (QWidget* control : std::initializer_list<QWidget*>{
             playButton_, rewindButton_, markAButton_, markBButton_, loopButton_}) {
        control->setEnabled(song.loaded());
    }
    if (loopButton_->isChecked() != song.loopOn()) {
        loopButton_->setChecked(song.loopOn());
    }
    showBeatAndLoops();
    // Without a loaded song the box keeps what it shows.
    if (speedBox_->value() != song.speedPercent() && song.loaded()) {
        speedBox_->setValue(song.speedPercent());
    }
    if (snapBox_->isChecked() != form_.view().snapToOnsets) {
        snapBox_->setChecked(form_.view().snapToOnsets);
    }
    for (const auto& [box, note] :
         {std::pair{lowestNoteBox_, form_.view().lowestSuggestedNote},
          std::pair{highestNoteBox_, form_.view().highestSuggestedNote}}) {
        if (box->value() != note) {
            box->setValue(note);
        }
    }
    // isHidden tells the label's own state, whereas isVisible would also be false while the window
    // is not shown. Equal values mean a mismatch: hidden is true and rangeFromSong is true, so the
    // label has to appear.
    if (rangeFromSongLabel_->isHidden() == form_.view().rangeFromSong) {
        rangeFromSongLabel_->setVisible(form_.view().rangeFromSong);
    }
    setValue(songProgress_, "曲の読み込み", form_.view().songProgress);
    // Followed while it changes by itself; otherwise only the handlers move it.
    const bool follow = form_.wantsTicks() || song.playing();
    // start() on a running timer begins its interval anew. Without the isActive check, passes less
    // than 40 ms apart would keep putting off the timeout.
    if (follow && !tickTimer_->isActive()) {
        tickTimer_->start();
    } else if (!follow && tickTimer_->isActive()) {
        tickTimer_->stop();
    }
}

}  // namespace kavrel
