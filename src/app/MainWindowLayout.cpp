/*
 * Creates the window's widgets, context menus and status bar, gives them object names and lays
 * them out, without connecting any signal. buildLayout stacks the central widget from top to
 * bottom and calls the page, phrase, transport, strip and level builders when it reaches their
 * place. Each of these returns a widget or layout without a parent, which Qt owns once the caller
 * adds it. Controls needed later are kept as plain pointers in members, so they can be used only
 * after their builder has run. buildMenus and buildStatusBar work apart from the central widget
 * and hang their objects on the window itself.
 */
#include "MainWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "BarRollView.h"
#include "MelodyTableModel.h"
#include "OutputChooser.h"
#include "QtText.h"
#include "model/HelpTexts.h"

namespace kavrel {

namespace {

constexpr int kHelpPanelWidth = 409;
constexpr int kStatusPanelWidth = 100;
// Pixel widths by column index, applied in buildLayout. If kFieldCount grows without a new entry
// here, the missing width is 0 and that column cannot be seen; if it shrinks below seven, the list
// no longer compiles.
const int kListColumnWidths[kFieldCount] = {100, 50, 60, 60, 50, 50, 50};

// Returns the pointer it was given, with its type unchanged, so a widget can be created, named and
// stored or added in one expression. It does not take ownership. Object names are read as Latin-1,
// while captions elsewhere go through UTF-8.
template <typename W>
W* named(W* widget, const char* objectName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

QLineEdit* lineEdit(const char* objectName) {
    return named(new QLineEdit, objectName);
}

QPushButton* button(const char* caption, const char* objectName) {
    return named(new QPushButton(QString::fromUtf8(caption)), objectName);
}

// A caption label that names the control beside it for keyboard users and screen readers.
QLabel* caption(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(buddy);
    return label;
}

// Builds a titled box of radio buttons whose ids in the group are their positions in items. With
// "RadioGroup1" and {"Tempo", "Melody", "SendMIDI"}, Melody gets id 1 and the object name
// RadioGroup1_1. Reordering items therefore changes what an id means. No button is checked here.
QGroupBox* radioGroup(const char* title, const char* objectName, QButtonGroup*& group,
                      std::initializer_list<const char*> items, QWidget* owner,
                      bool vertical = true) {
    auto* box = named(new QGroupBox(QString::fromUtf8(title)), objectName);
    // The casts give both branches one type, since two unrelated layout pointers have no common
    // type for the conditional. Passing box to the constructor also installs the layout on it.
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    // Written through the reference into the caller's member. A QButtonGroup is no widget and no
    // layout would adopt it, so owner becomes its parent and deletes it.
    group = new QButtonGroup(owner);
    int id = 0;
    for (const char* item : items) {
        auto* radio = new QRadioButton(QString::fromUtf8(item));
        radio->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(objectName)).arg(id));
        // The id is given explicitly because QButtonGroup would otherwise hand out negative ids,
        // starting at -2.
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    return box;
}

// Letters are the list's commands: they never search the rows and move the selection.
class MelodyListView : public QTableView {
  public:
    // The base view calls this with the typed text from its own key press handling, so the empty
    // body is enough and the other keys keep their usual effect.
    void keyboardSearch(const QString&) override {}
};

}  // namespace

// Has to run before the code that connects or fills these controls, such as bindSong and showSong.
// It reads form_ for the bar roll and the melody model, so form_ must be complete by then.
void MainWindow::buildLayout() {
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 2);
    column->setSpacing(3);

    titleEdit_ = lineEdit("Edit3");
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(caption("タイトル", titleEdit_));
    // The stretch of 1 gives the edit all the width that the caption leaves.
    titleRow->addWidget(titleEdit_, 1);
    column->addLayout(titleRow);

    filePathEdit_ = lineEdit("Edit5");
    saveFileButton_ = button("ファイル保存", "Button19");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(caption("ファイルパス", filePathEdit_));
    fileRow->addWidget(filePathEdit_, 1);
    fileRow->addWidget(saveFileButton_);
    column->addLayout(fileRow);

    pages_ = named(new QTabWidget, "PageControl1");
    pages_->setDocumentMode(true);
    // The tabs are added in the same order as the mode buttons below, so a tab index and a
    // modeGroup_ id agree: 1 is Melody in both.
    pages_->addTab(named(buildTempoPage(), "TabSheet1"), QStringLiteral("Tempo"));
    pages_->addTab(named(buildMelodyPage(), "TabSheet2"), QStringLiteral("Melody"));
    pages_->addTab(named(buildSendMidiPage(), "TabSheet3"), QStringLiteral("sendMIDI"));
    // The phrase group has the same fixed height, which keeps the two level and leaves spare
    // window height to the list at the bottom.
    pages_->setFixedHeight(196);

    auto* modeBox =
        radioGroup("Process(P)", "RadioGroup1", modeGroup_, {"Tempo", "Melody", "SendMIDI"}, this);
    versionButton_ = button("バージョン", "Button2");
    midiTestButton_ = button("midi test", "Button13");
    auto* sideColumn = new QVBoxLayout;
    sideColumn->addWidget(modeBox);
    sideColumn->addWidget(versionButton_);
    sideColumn->addWidget(midiTestButton_);
    sideColumn->addWidget(midiOutputBox_ = new OutputChooser);
    sideColumn->addWidget(soundFontBox_ = new QComboBox);
    sideColumn->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(pages_, 1);
    middle->addLayout(sideColumn);
    middle->addWidget(buildPhraseGroup());
    column->addLayout(middle);

    // Must come before buildLevelControls below. The transport builder creates songVolumeBox_ and
    // noteVolumeBox_, and the level builder places them in its own row; in the other order it
    // would add pointers that are not set yet.
    column->addLayout(buildTransportControls());
    column->addWidget(buildSongStrip());
    redrawButton_ = button("再描画", "Button7");
    auto* barRollRow = new QHBoxLayout;
    barRollRow->addWidget(new QLabel(QStringLiteral("バーロール")));
    barRollRow->addWidget(redrawButton_);
    barRollRow->addStretch(1);
    barRollRow->addLayout(buildLevelControls());
    column->addLayout(barRollRow);
    barRoll_ = named(new BarRollView(form_.view().barRoll), "StringGrid1");
    barRoll_->setAccessibleName(QStringLiteral("バーロール"));
    column->addWidget(barRoll_);

    melodyView_ = named(new MelodyListView, "ListView1");
    melodyView_->setAccessibleName(QStringLiteral("リスト"));
    melodyModel_ =
        new MelodyTableModel(form_.workspace().melody, form_.workspace().list.marks, this);
    // setModel does not take ownership. The model was given the window as its parent and is
    // deleted with it.
    melodyView_->setModel(melodyModel_);
    melodyView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    melodyView_->setSelectionMode(QAbstractItemView::SingleSelection);
    melodyView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    melodyView_->setShowGrid(true);
    // Tab leaves the list for the next control instead of walking through the cells.
    melodyView_->setTabKeyNavigation(false);
    melodyView_->verticalHeader()->hide();
    // The row height is the text height plus 4 pixels, taken from the font in use now. A later
    // change of font does not adjust it.
    melodyView_->verticalHeader()->setDefaultSectionSize(melodyView_->fontMetrics().height() + 4);
    melodyView_->horizontalHeader()->setHighlightSections(false);
    // Comes after setModel, because the header ignores a width for a column it does not have yet.
    for (int c = 0; c < static_cast<int>(kFieldCount); ++c) {
        melodyView_->setColumnWidth(c, kListColumnWidths[c]);
    }
    // The view opens no menu itself; it emits customContextMenuRequested and leaves the menu to
    // whoever connects to it.
    melodyView_->setContextMenuPolicy(Qt::CustomContextMenu);
    {
        // The selection stays visible while another control has the focus.
        QPalette palette = melodyView_->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        melodyView_->setPalette(palette);
    }

    auto* helpPanel = named(new QWidget, "Panel3");
    helpPanel->setFixedWidth(kHelpPanelWidth);
    auto* helpColumn = new QVBoxLayout(helpPanel);
    helpColumn->setContentsMargins(4, 0, 0, 0);
    helpColumn->setSpacing(2);
    generalHelp_ = named(new QLabel(QString::fromUtf8(kGeneralKeysHelp)), "Label16");
    listHelp_ = named(new QLabel(QString::fromUtf8(kListKeysHelp)), "Label10");
    barRollHelp_ = named(new QLabel(QString::fromUtf8(kBarRollKeysHelp)), "Label9");
    songHelp_ = named(new QLabel(QString::fromUtf8(kSongKeysHelp)), "SongKeysHelp");
    auto* suggestionHelp =
        named(new QLabel(QString::fromUtf8(kSuggestionKeysHelp)), "SuggestionKeysHelp");
    // This list sets the order of the labels from top to bottom, which differs from the order in
    // which they are created.
    for (QLabel* label : {generalHelp_, songHelp_, suggestionHelp, listHelp_, barRollHelp_}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // By default QLabel guesses the format, and could take help text with angle brackets in it
        // for rich text.
        label->setTextFormat(Qt::PlainText);
        // A line longer than the panel goes on below rather than past its right edge.
        label->setWordWrap(true);
        helpColumn->addWidget(label);
    }
    // The panel starts with the general, song and suggestion help. A hidden label takes no room in
    // the layout, so the others close up.
    listHelp_->hide();
    barRollHelp_->hide();
    helpColumn->addStretch(1);

    column->addWidget(new QLabel(QStringLiteral("リスト")));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(melodyView_, 1);
    bottom->addWidget(helpPanel);
    // This is the one entry of the column with a stretch, so a taller window gives its extra
    // height to the list and the help.
    column->addLayout(bottom, 1);

    // The window takes ownership of central and, through it, of the widgets placed in the nested
    // layouts.
    setCentralWidget(central);
}

// Both read-outs start at "0" and are kept in members so that their text can be replaced. The two
// hints are local and stay as they are.
QWidget* MainWindow::buildTempoPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    QFont large = font();
    // Three times the size of the window's own font: 9 points become 27.
    large.setPointSize(large.pointSize() * 3);
    tempoLabel_ = named(new QLabel(QStringLiteral("0")), "LTempo");
    quarterNoteLabel_ = named(new QLabel(QStringLiteral("0")), "Lmslength");
    for (QLabel* label : {tempoLabel_, quarterNoteLabel_}) {
        label->setFont(large);
        label->setMinimumWidth(120);
    }
    grid->addWidget(new QLabel(QStringLiteral("♩=")), 0, 0, Qt::AlignRight);
    grid->addWidget(tempoLabel_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("4分音符長(ms)")), 0, 2, Qt::AlignRight);
    grid->addWidget(quarterNoteLabel_, 0, 3);
    QFont underlined = font();
    underlined.setUnderline(true);
    int row = 1;
    for (const char* hint :
         {"Ctrlキーをテンポに合わせて押してください", "Cキーでテンポ数をクリアできます"}) {
        auto* label = new QLabel(QString::fromUtf8(hint));
        label->setFont(underlined);
        grid->addWidget(label, row++, 0, 1, 4);
    }
    // Column 4 is empty, and row is 3 here, just past the hints in rows 1 and 2. Stretching these
    // empty cells pushes the page's contents to the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row, 1);
    return page;
}

// The grid holds the fields in columns 0 and 1, the rest boxes in column 2 and the radio groups in
// column 3. Row 5 runs under all four.
QWidget* MainWindow::buildMelodyPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(2);
    minimumNoteBox_ = named(new QComboBox, "ComboBox1");
    minimumResolutionBox_ = named(new QComboBox, "ComboBox2");
    // Both boxes get the same items in the same order, so an index stands for the same note value
    // in either. Adding the first item also makes index 0 the current one.
    for (QComboBox* box : {minimumNoteBox_, minimumResolutionBox_}) {
        for (const auto& item : kNoteValueItems) {
            box->addItem(qs(item));
        }
    }
    minimumResolutionBox_->setEnabled(false);
    minimumIntervalEdit_ = lineEdit("Emin");
    resolutionEdit_ = lineEdit("Ebunkainou");
    for (QLineEdit* edit : {minimumIntervalEdit_, resolutionEdit_}) {
        edit->setMaximumWidth(80);
    }
    grid->addWidget(caption("最小音符(M)", minimumNoteBox_), 0, 0);
    grid->addWidget(minimumNoteBox_, 0, 1);
    grid->addWidget(caption("最小分解能", minimumResolutionBox_), 1, 0);
    grid->addWidget(minimumResolutionBox_, 1, 1);
    grid->addWidget(caption("min=", minimumIntervalEdit_), 2, 0);
    grid->addWidget(minimumIntervalEdit_, 2, 1);
    grid->addWidget(caption("分解能=", resolutionEdit_), 3, 0);
    grid->addWidget(resolutionEdit_, 3, 1);

    auto* leadIn = named(new QGroupBox(QStringLiteral("音符前休符")), "GroupBoxRest");
    auto* leadInLayout = new QVBoxLayout(leadIn);
    leadInLayout->setContentsMargins(6, 2, 6, 2);
    leadInLayout->setSpacing(0);
    // Each pair is a caption and an object name. The row number becomes the index in leadInBoxes_,
    // so the order counts: 0 is the half note and 3 the sixteenth.
    const char* leadInNames[4][2] = {{"２分音符", "onpu2"},
                                     {"４分音符", "onpu4"},
                                     {"８分音符", "onpu8"},
                                     {"16分音符", "onpu16"}};
    for (int i = 0; i < 4; ++i) {
        leadInBoxes_[i] =
            named(new QCheckBox(QString::fromUtf8(leadInNames[i][0])), leadInNames[i][1]);
        leadInLayout->addWidget(leadInBoxes_[i]);
    }
    // Row 0, column 2, five rows high: it stands beside the four fields and the audition box in
    // row 4.
    grid->addWidget(leadIn, 0, 2, 5, 1);
    auditionBox_ = named(new QCheckBox(QStringLiteral("音で確認")), "AuditionBox");
    auditionBox_->setToolTip(QStringLiteral("音の高さを変えた音符を鳴らします"));
    grid->addWidget(auditionBox_, 4, 0, 1, 2);

    auto* timeSignature =
        radioGroup("拍子", "RadioGroup2", timeSignatureGroup_, {"3/4", "4/4"}, this);
    // Unlike the time signature's box, this one is kept in a member as well as its button group.
    // Id 0 prefers flats and id 1 sharps.
    accidentalBox_ =
        radioGroup("半音表記", "RadioGroup3", accidentalGroup_, {"b優先", "#優先"}, this);
    grid->addWidget(timeSignature, 0, 3, 2, 1);
    grid->addWidget(accidentalBox_, 2, 3, 2, 1);

    phraseNameEdit_ = lineEdit("Edit4");
    storePhraseButton_ = button("フレーズ保存", "Button1");
    analyseButton_ = button("解析", "Button3");
    // An explicit hide outlasts the showing of the page, so the button stays out of sight and
    // takes no room in phraseRow until it is shown explicitly.
    analyseButton_->hide();
    auto* phraseRow = new QHBoxLayout;
    phraseRow->addWidget(caption("フレーズ名", phraseNameEdit_));
    phraseRow->addWidget(phraseNameEdit_, 1);
    phraseRow->addWidget(storePhraseButton_);
    phraseRow->addWidget(analyseButton_);
    grid->addLayout(phraseRow, 5, 0, 1, 4);
    grid->setColumnStretch(4, 1);
    return page;
}

QWidget* MainWindow::buildSendMidiPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    targetHandleEdit_ = lineEdit("Edit1");
    findWindowButton_ = button("ハンドル取得", "Button12");
    targetTitleEdit_ = lineEdit("Edit2");
    startBarEdit_ = lineEdit("EdtStart");
    sendKeysButton_ = button("SendKey", "Button11");
    saveMidiButton_ = button("MIDI保存", "MidiSaveButton");
    keyTimingEdit_ = lineEdit("Edtkeytiming");
    midiFromSongBox_ = named(new QCheckBox(QStringLiteral("曲の頭から")), "MidiFromSongBox");
    midiFromSongBox_->setToolTip(
        QStringLiteral("曲に合わせて入力したメロディーを、最初の音符までの曲の時間を休符の小節に"
                       "してMIDI保存します。曲と並べると揃います"));
    searchResultLabel_ = named(new QLabel, "lbltitle");
    // These three have no caption label beside them to lend them a name, so screen readers get one
    // here. The start bar and key timing edits have a buddy caption instead.
    targetHandleEdit_->setAccessibleName(QStringLiteral("送信先のウィンドウハンドル"));
    targetTitleEdit_->setAccessibleName(QStringLiteral("送信先のウィンドウタイトル"));
    searchResultLabel_->setAccessibleName(QStringLiteral("ハンドル取得の結果"));
    grid->addWidget(targetHandleEdit_, 0, 0);
    grid->addWidget(findWindowButton_, 0, 1);
    grid->addWidget(targetTitleEdit_, 0, 2);
    grid->addWidget(caption("開始小節数", startBarEdit_), 1, 0, Qt::AlignRight);
    grid->addWidget(startBarEdit_, 1, 1);
    grid->addWidget(sendKeysButton_, 1, 2);
    grid->addWidget(saveMidiButton_, 1, 3);
    grid->addWidget(caption("キー送信タイミング(ms)", keyTimingEdit_), 2, 0, Qt::AlignRight);
    grid->addWidget(keyTimingEdit_, 2, 1);
    grid->addWidget(midiFromSongBox_, 2, 3);
    // Starts empty and spans four columns, so that a long result has the width of the page.
    grid->addWidget(searchResultLabel_, 3, 0, 1, 4);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(4, 1);
    return page;
}

QWidget* MainWindow::buildPhraseGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("フレーズ")), "GroupBoxPhrase");
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 2, 6, 4);
    recallPhraseButton_ = button("フレーズ呼び出し", "Button18");
    phraseList_ = named(new QListWidget, "LBBikouList");
    phraseList_->setAccessibleName(QStringLiteral("フレーズ"));
    // Every row is one line of text: the list need not measure ten thousand items to lay out.
    phraseList_->setUniformItemSizes(true);
    phraseUpButton_ = button("↑", "PhraseUp");
    phraseDownButton_ = button("↓", "PhraseDown");
    deleteLastButton_ = button("最後を削除", "Button4");
    phraseUpButton_->setAccessibleName(QStringLiteral("フレーズを上へ"));
    phraseDownButton_->setAccessibleName(QStringLiteral("フレーズを下へ"));
    layout->addWidget(recallPhraseButton_);
    // The list takes the height left between the recall button and the row of buttons below.
    layout->addWidget(phraseList_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(phraseUpButton_);
    buttons->addWidget(phraseDownButton_);
    buttons->addWidget(deleteLastButton_);
    layout->addLayout(buttons);
    // Narrow enough that the output chooser beside it shows a whole name at the default width.
    group->setFixedWidth(214);
    // Equal to the tab widget's height in buildLayout; change the two together or the row goes
    // uneven.
    group->setFixedHeight(196);
    return group;
}

// Creates the three context menus with the window as parent, since no menu bar holds them. Entries
// get an object name but no handler here, and undo and redo are kept in members as well. The & in
// a caption marks its access key, such as N for 新規(&N).
void MainWindow::buildMenus() {
    // The menu owns the action that addAction creates, so callers may ignore the returned pointer.
    auto action = [](QMenu* menu, const char* text, const char* objectName) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(objectName));
        return a;
    };
    storePhraseMenu_ = named(new QMenu(this), "PopupMenu1");
    action(storePhraseMenu_, "新規(&N)", "N1");
    action(storePhraseMenu_, "上書(&O)", "N2");
    melodyMenu_ = named(new QMenu(this), "PopMelody");
    action(melodyMenu_, "解析", "N3");
    action(melodyMenu_, "テンポで解析", "AnalyseByTempo");
    melodyMenu_->addSeparator();
    action(melodyMenu_, "試聴♪", "N4");
    action(melodyMenu_, "試聴♪(マークまで)", "N8");
    action(melodyMenu_, "停止♪", "N5");
    melodyMenu_->addSeparator();
    undoItem_ = action(melodyMenu_, "元に戻す", "UndoItem");
    redoItem_ = action(melodyMenu_, "やり直す", "RedoItem");
    transposeMenu_ = named(new QMenu(this), "PopTransPort");
    action(transposeMenu_, "半音上げる[#](&S)", "N6");
    action(transposeMenu_, "半音下げる[b](&F)", "b1");
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        statusPanels_[i] = named(new QLabel, "StatusPanel");
        // Replaces the common name given on creation, so that the four can be told apart as
        // StatusPanel0 to StatusPanel3.
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The notice grows with its text: 「先に解析してください」 is wider than the panel.
        if (i == 2) {
            statusPanels_[i]->setMinimumWidth(kStatusPanelWidth);
        } else {
            statusPanels_[i]->setFixedWidth(kStatusPanelWidth);
        }
        statusPanels_[i]->setFrameShape(QFrame::Panel);
        statusPanels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(statusPanels_[i]);
    }
    fileProgress_ = named(new QLabel, "FileProgress");
    fileProgress_->setAccessibleName(QStringLiteral("ファイルの読み書き"));
    // Both progress labels have a stretch of 1 and share the width that the four panels leave. As
    // they are not permanent widgets, a temporary showMessage text would cover them.
    bar->addWidget(fileProgress_, 1);
    songProgress_ = named(new QLabel, "SongProgress");
    songProgress_->setAccessibleName(QStringLiteral("曲の読み込み"));
    bar->addWidget(songProgress_, 1);
}

}  // namespace kavrel
