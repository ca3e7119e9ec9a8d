#include "MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>

#include "BarRollView.h"
#include "KeyMapping.h"
#include "MelodyTableModel.h"
#include "QtOwnWindow.h"
#include "analysis/DoubleTaps.h"
#include "model/HelpTexts.h"
#include "model/VirtualKey.h"
#include "output/PreviewSchedule.h"

namespace kavrel {

namespace {

constexpr int kClientWidth = 872;
constexpr int kClientHeight = 602;
constexpr int kHelpPanelWidth = 409;
constexpr int kStatusPanelWidth = 100;
const QColor kListHighlight(221, 255, 247);
// What a screen reader says before each value.
const char* const kTempoCaption = "テンポ ♩=";
const char* const kQuarterNoteCaption = "4分音符長(ms)";
const char* const kStatusCaptions[4] = {"ステップ", "フォーカス", "コピー", "変更"};
const int kListColumnWidths[kFieldCount] = {100, 50, 60, 60, 50, 50, 50};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ss(const QString& text) {
    return text.toStdString();
}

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

void setText(QLineEdit* edit, const std::string& text) {
    const QString value = qs(text);
    if (edit->text() != value) {
        edit->setText(value);
    }
}

void setText(QLabel* label, const std::string& text) {
    const QString value = qs(text);
    if (label->text() != value) {
        label->setText(value);
    }
}

// A value label reads as its caption followed by its value, so a screen reader can read the
// tempo or the step count; the name's change is announced.
void setValue(QLabel* label, const char* caption, const std::string& text) {
    setText(label, text);
    const QString name =
        text.empty() ? QString::fromUtf8(caption) : QString::fromUtf8(caption) + u' ' + qs(text);
    if (label->accessibleName() != name) {
        label->setAccessibleName(name);
    }
}

void setChecked(QButtonGroup* group, int id) {
    QAbstractButton* wanted = group->button(id);
    if (wanted && !wanted->isChecked()) {
        wanted->setChecked(true);
    } else if (!wanted && group->checkedButton()) {
        group->setExclusive(false);
        group->checkedButton()->setChecked(false);
        group->setExclusive(true);
    }
}

QGroupBox* radioGroup(const char* title, const char* objectName, QButtonGroup*& group,
                      std::initializer_list<const char*> items, QWidget* owner,
                      bool vertical = true) {
    auto* box = named(new QGroupBox(QString::fromUtf8(title)), objectName);
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    group = new QButtonGroup(owner);
    int id = 0;
    for (const char* item : items) {
        auto* radio = new QRadioButton(QString::fromUtf8(item));
        radio->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(objectName)).arg(id));
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    return box;
}

// The output chooser looks at the system's ports again each time it opens.
class OutputChooser : public QComboBox {
  public:
    OutputChooser() {
        setObjectName(QStringLiteral("MidiOutputBox"));
        setAccessibleName(QStringLiteral("MIDI出力"));
        setToolTip(QStringLiteral("試聴と midi test の出力先"));
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(12);
    }
    std::function<void()> aboutToShowPopup;

    void showPopup() override {
        if (aboutToShowPopup) {
            aboutToShowPopup();
        }
        QComboBox::showPopup();
    }
};

// Letters are the list's commands: they never search the rows and move the selection.
class MelodyListView : public QTableView {
  public:
    void keyboardSearch(const QString&) override {}
};

uint32_t monotonicMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

MainWindow::MainWindow(const WindowBackends& backends, QWidget* parent)
    : QMainWindow(parent),
      form_(backends.dialogs),
      keyStamps_(std::make_unique<NativeKeyStamps>(this)),
      settings_(backends.settings),
      midiOutput_(backends.midiOutput),
      windows_(backends.windows),
      ownWindow_(std::make_unique<QtOwnWindow>(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kavrel"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    form_.workspace().output.port.setOutput(&midiOutput_);
    form_.workspace().output.prepareThread = backends.preparePlayerThread;
    const auto position = form_.create(settings_);
    buildLayout();
    buildMenus();
    buildStatusBar();
    bindControls();
    setAcceptDrops(true);
    bindEditing();
    bindOutput();
    resize(kClientWidth, kClientHeight);
    placeWindow(position);
    showValues();
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(keyStamps_.get());
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusChanged(now); });
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &MainWindow::idle);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    qApp->removeNativeEventFilter(keyStamps_.get());
    writeSettings();
}

template <typename Handler>
void MainWindow::dispatch(Handler&& handler) {
    handler();
    showValues();
    openRequestedMenus();
}

void MainWindow::buildLayout() {
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 2);
    column->setSpacing(3);

    titleEdit_ = lineEdit("Edit3");
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(caption("タイトル", titleEdit_));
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
    pages_->addTab(named(buildTempoPage(), "TabSheet1"), QStringLiteral("Tempo"));
    pages_->addTab(named(buildMelodyPage(), "TabSheet2"), QStringLiteral("Melody"));
    pages_->addTab(named(buildSendMidiPage(), "TabSheet3"), QStringLiteral("sendMIDI"));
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
    sideColumn->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(pages_, 1);
    middle->addLayout(sideColumn);
    middle->addWidget(buildPhraseGroup());
    column->addLayout(middle);

    redrawButton_ = button("再描画", "Button7");
    auto* barRollRow = new QHBoxLayout;
    barRollRow->addWidget(new QLabel(QStringLiteral("バーロール")));
    barRollRow->addWidget(redrawButton_);
    barRollRow->addStretch(1);
    column->addLayout(barRollRow);
    barRoll_ = named(new BarRollView(form_.view().barRoll), "StringGrid1");
    barRoll_->setAccessibleName(QStringLiteral("バーロール"));
    column->addWidget(barRoll_);

    melodyView_ = named(new MelodyListView, "ListView1");
    melodyView_->setAccessibleName(QStringLiteral("リスト"));
    melodyModel_ =
        new MelodyTableModel(form_.workspace().melody, form_.workspace().list.marks, this);
    melodyView_->setModel(melodyModel_);
    melodyView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    melodyView_->setSelectionMode(QAbstractItemView::SingleSelection);
    melodyView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    melodyView_->setShowGrid(true);
    melodyView_->setTabKeyNavigation(false);
    melodyView_->verticalHeader()->hide();
    melodyView_->verticalHeader()->setDefaultSectionSize(melodyView_->fontMetrics().height() + 4);
    melodyView_->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < static_cast<int>(kFieldCount); ++c) {
        melodyView_->setColumnWidth(c, kListColumnWidths[c]);
    }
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
    generalHelp_ = named(new QLabel(QString::fromUtf8(kGeneralKeysHelp)), "Label16");
    listHelp_ = named(new QLabel(QString::fromUtf8(kListKeysHelp)), "Label10");
    barRollHelp_ = named(new QLabel(QString::fromUtf8(kBarRollKeysHelp)), "Label9");
    for (QLabel* label : {generalHelp_, listHelp_, barRollHelp_}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        helpColumn->addWidget(label);
    }
    listHelp_->hide();
    barRollHelp_->hide();
    helpColumn->addStretch(1);

    column->addWidget(new QLabel(QStringLiteral("リスト")));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(melodyView_, 1);
    bottom->addWidget(helpPanel);
    column->addLayout(bottom, 1);

    setCentralWidget(central);
}

QWidget* MainWindow::buildTempoPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    QFont large = font();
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
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* MainWindow::buildMelodyPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(2);
    minimumNoteBox_ = named(new QComboBox, "ComboBox1");
    minimumResolutionBox_ = named(new QComboBox, "ComboBox2");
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
    const char* leadInNames[4][2] = {{"２分音符", "onpu2"},
                                     {"４分音符", "onpu4"},
                                     {"８分音符", "onpu8"},
                                     {"16分音符", "onpu16"}};
    for (int i = 0; i < 4; ++i) {
        leadInBoxes_[i] =
            named(new QCheckBox(QString::fromUtf8(leadInNames[i][0])), leadInNames[i][1]);
        leadInLayout->addWidget(leadInBoxes_[i]);
    }
    grid->addWidget(leadIn, 0, 2, 5, 1);
    auditionBox_ = named(new QCheckBox(QStringLiteral("音で確認")), "AuditionBox");
    auditionBox_->setToolTip(QStringLiteral("音の高さを変えた音符を鳴らします"));
    grid->addWidget(auditionBox_, 4, 0, 1, 2);

    auto* timeSignature =
        radioGroup("拍子", "RadioGroup2", timeSignatureGroup_, {"3/4", "4/4"}, this);
    accidentalBox_ =
        radioGroup("半音表記", "RadioGroup3", accidentalGroup_, {"b優先", "#優先"}, this);
    grid->addWidget(timeSignature, 0, 3, 2, 1);
    grid->addWidget(accidentalBox_, 2, 3, 2, 1);

    phraseNameEdit_ = lineEdit("Edit4");
    storePhraseButton_ = button("フレーズ保存", "Button1");
    analyseButton_ = button("解析", "Button3");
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
    searchResultLabel_ = named(new QLabel, "lbltitle");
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
    phraseUpButton_ = button("↑", "PhraseUp");
    phraseDownButton_ = button("↓", "PhraseDown");
    deleteLastButton_ = button("最後を削除", "Button4");
    phraseUpButton_->setAccessibleName(QStringLiteral("フレーズを上へ"));
    phraseDownButton_->setAccessibleName(QStringLiteral("フレーズを下へ"));
    layout->addWidget(recallPhraseButton_);
    layout->addWidget(phraseList_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(phraseUpButton_);
    buttons->addWidget(phraseDownButton_);
    buttons->addWidget(deleteLastButton_);
    layout->addLayout(buttons);
    group->setFixedWidth(230);
    group->setFixedHeight(196);
    return group;
}

void MainWindow::buildMenus() {
    auto action = [this](QMenu* menu, const char* text, const char* objectName) {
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
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanels_[i]->setFixedWidth(kStatusPanelWidth);
        statusPanels_[i]->setFrameShape(QFrame::Panel);
        statusPanels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(statusPanels_[i]);
    }
}

void MainWindow::bindControls() {
    auto bindText = [this](QLineEdit* edit, std::string* value) {
        connect(edit, &QLineEdit::textChanged, this, [this, value](const QString& text) {
            if (!showing_) {
                *value = ss(text);
            }
        });
    };
    Workspace& ws = form_.workspace();
    bindText(titleEdit_, &ws.work.settings.title);
    bindText(filePathEdit_, &ws.work.settings.filePath);
    bindText(minimumIntervalEdit_, &ws.work.settings.minimumInterval);
    bindText(resolutionEdit_, &ws.work.settings.resolution);
    bindText(phraseNameEdit_, &ws.phrase.name);
    bindText(targetHandleEdit_, &ws.keySending.targetHandle);
    bindText(targetTitleEdit_, &ws.keySending.targetTitle);
    bindText(startBarEdit_, &ws.keySending.startBar);
    bindText(keyTimingEdit_, &ws.keySending.keyTiming);

    // The minimum note reaches the form when the user chooses it (chooseMinimumNote), and a
    // box of the lead-in rest through its handler: both are undo steps.
    for (int i = 0; i < 4; ++i) {
        connect(leadInBoxes_[i], &QCheckBox::toggled, this, [this, i](bool checked) {
            if (!showing_) {
                dispatch([&] { form_.setLeadInRest(i, checked); });
            }
        });
    }
    connect(auditionBox_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!showing_) {
            form_.view().audition = checked;
        }
    });
    // A selection changed by the mouse, the keyboard or a screen reader's action alike.
    auto onSelected = [this](QButtonGroup* group, void (MainForm::*handler)(int)) {
        connect(group, &QButtonGroup::idToggled, this, [this, handler](int id, bool checked) {
            if (checked && !showing_) {
                dispatch([&] { (form_.*handler)(id); });
            }
        });
    };
    onSelected(modeGroup_, &MainForm::chooseMode);
    onSelected(timeSignatureGroup_, &MainForm::chooseTimeSignature);
    onSelected(accidentalGroup_, &MainForm::chooseAccidentals);
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!showing_) {
            dispatch([&] {
                form_.view().page = index;
                form_.choosePage(index);
            });
        }
    });
    connect(melodyView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!showing_) {
                    form_.view().selectedRow = current.isValid() ? current.row() : -1;
                }
            });
    connect(phraseList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) {
            form_.view().selectedPhrase = row;
        }
    });
    connect(versionButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.showVersion(); }); });
    connect(findWindowButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.findSequencer(windows_); }); });
    connect(saveMidiButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.saveMidiFile(); }); });
    connect(sendKeysButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.sendKeys(windows_, *ownWindow_); }); });
    auto onClick = [this](QPushButton* button, void (MainForm::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { dispatch([&] { (form_.*handler)(); }); });
    };
    onClick(recallPhraseButton_, &MainForm::recallPhrase);
    onClick(phraseUpButton_, &MainForm::phraseUp);
    onClick(phraseDownButton_, &MainForm::phraseDown);
    onClick(deleteLastButton_, &MainForm::deleteLastPhrase);
    onClick(saveFileButton_, &MainForm::saveFile);
    auto onAction = [this](const char* objectName, void (MainForm::*handler)()) {
        QAction* action = storePhraseMenu_->findChild<QAction*>(QString::fromLatin1(objectName));
        connect(action, &QAction::triggered, this,
                [this, handler] { dispatch([&] { (form_.*handler)(); }); });
    };
    onAction("N1", &MainForm::storePhraseAsNew);
    onAction("N2", &MainForm::storePhraseOverSelected);
    connect(melodyView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        melodyMenu_->popup(melodyView_->viewport()->mapToGlobal(pos));
    });
}

void MainWindow::bindEditing() {
    auto onAction = [this](const char* objectName, auto handler) {
        auto* action = findChild<QAction*>(QString::fromLatin1(objectName));
        connect(action, &QAction::triggered, this, [this, handler] { dispatch(handler); });
    };
    onAction("N3", [this] { form_.analyse(); });
    onAction("AnalyseByTempo", [this] { form_.analyseByTempo(); });
    onAction("N6", [this] { form_.transpose(+1); });
    onAction("b1", [this] { form_.transpose(-1); });
    onAction("UndoItem", [this] { form_.undo(); });
    onAction("RedoItem", [this] { form_.redo(); });
    connect(analyseButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.analyse(); }); });
    connect(redrawButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.redrawBarRoll(); }); });
    connect(minimumNoteBox_, &QComboBox::activated, this,
            [this](int index) { dispatch([&] { form_.chooseMinimumNote(index); }); });
}

// The transposition menu opens over the list: the window's outer corner, plus the list's
// offset inside the window, plus (16, 64).
QPoint MainWindow::transposeMenuPoint() const {
    const QPoint listOffset = melodyView_->mapTo(this, QPoint(0, 0));
    const QRect frame = frameGeometry();
    return QPoint(frame.x() + listOffset.x() + 16, frame.y() + listOffset.y() + 64);
}

void MainWindow::openRequestedMenus() {
    Presentation& v = form_.view();
    if (v.transposeMenuRequested) {
        v.transposeMenuRequested = false;
        transposeMenu_->popup(transposeMenuPoint());
    }
}

void MainWindow::bindOutput() {
    OutputState& output = form_.workspace().output;
    output.opener = std::make_unique<ThreadOpener>();  // opening a port never holds the window
    // The player thread only queues a call; the news is shown on this thread.
    output.wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { dispatch([&] { form_.outputProgress(); }); }, Qt::QueuedConnection);
    };
    auto onAction = [this](const char* objectName, auto handler) {
        QAction* action = melodyMenu_->findChild<QAction*>(QString::fromLatin1(objectName));
        connect(action, &QAction::triggered, this, [this, handler] { dispatch(handler); });
    };
    onAction("N4", [this] { form_.previewToEnd(previewPageLength()); });
    onAction("N8", [this] { form_.previewToMark(previewPageLength()); });
    onAction("N5", [this] { form_.stopPreview(); });
    connect(midiTestButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.playTestNote(); }); });

    static_cast<OutputChooser*>(midiOutputBox_)->aboutToShowPopup = [this] {
        refreshOutputChooser();
    };
    connect(midiOutputBox_, &QComboBox::activated, this, [this](int index) {
        const std::string name = ss(midiOutputBox_->itemText(index));
        dispatch([&] { form_.chooseOutput(settings_, name); });
    });
    refreshOutputChooser();
}

// Lists the outputs there are now and shows the one a preview would open.
void MainWindow::refreshOutputChooser() {
    const std::vector<std::string> names = midiOutput_.destinations();
    midiOutputBox_->clear();
    for (const std::string& name : names) {
        midiOutputBox_->addItem(qs(name));
    }
    midiOutputBox_->setCurrentText(qs(pickDestination(names, midiOutput_.chosen())));
    midiOutputBox_->setEnabled(midiOutputBox_->count() > 0);
    midiOutputBox_->view()->setMinimumWidth(midiOutputBox_->view()->sizeHintForColumn(0) + 8);
}

// The rows the list shows at once, less one: the preview scrolls by that many.
int MainWindow::previewPageLength() const {
    return pageLength(melodyView_->viewport()->height(),
                      melodyView_->verticalHeader()->defaultSectionSize());
}

void MainWindow::showValues() {
    if (showing_) {
        return;
    }
    showing_ = true;
    Presentation& v = form_.view();
    const WorkSettings& work = form_.workspace().work.settings;
    const PhraseSettings& phrase = form_.workspace().phrase;
    const KeySendingSettings& keys = form_.workspace().keySending;
    setText(titleEdit_, work.title);
    setText(filePathEdit_, work.filePath);
    setText(minimumIntervalEdit_, work.minimumInterval);
    setText(resolutionEdit_, work.resolution);
    setText(phraseNameEdit_, phrase.name);
    setText(targetHandleEdit_, keys.targetHandle);
    setText(targetTitleEdit_, keys.targetTitle);
    setText(startBarEdit_, keys.startBar);
    setText(keyTimingEdit_, keys.keyTiming);
    setText(searchResultLabel_, v.searchResult);
    const QColor resultColour = v.searchFailed ? QColor(Qt::red) : QColor(Qt::black);
    if (searchResultLabel_->palette().color(QPalette::WindowText) != resultColour) {
        QPalette palette = searchResultLabel_->palette();
        palette.setColor(QPalette::WindowText, resultColour);
        searchResultLabel_->setPalette(palette);
    }
    setValue(tempoLabel_, kTempoCaption, work.tempo);
    setValue(quarterNoteLabel_, kQuarterNoteCaption, work.quarterNoteMs);
    for (int i = 0; i < 4; ++i) {
        setValue(statusPanels_[i], kStatusCaptions[i], v.status.panel(i));
        if (leadInBoxes_[i]->isChecked() != phrase.leadInBoxes[static_cast<std::size_t>(i)]) {
            leadInBoxes_[i]->setChecked(phrase.leadInBoxes[static_cast<std::size_t>(i)]);
        }
    }
    if (auditionBox_->isChecked() != v.audition) {
        auditionBox_->setChecked(v.audition);
    }
    if (minimumNoteBox_->currentIndex() != noteValueItem(phrase.minimumNote)) {
        minimumNoteBox_->setCurrentIndex(noteValueItem(phrase.minimumNote));
    }
    if (minimumResolutionBox_->currentIndex() != noteValueItem(work.minimumResolution)) {
        minimumResolutionBox_->setCurrentIndex(noteValueItem(work.minimumResolution));
    }
    setChecked(modeGroup_, v.mode);
    setChecked(timeSignatureGroup_, timeSignatureItem(work.timeSignature));
    setChecked(accidentalGroup_, phrase.accidentals);
    if (pages_->currentIndex() != v.page && v.page >= 0 && v.page < pages_->count()) {
        pages_->setCurrentIndex(v.page);
    }

    listHelp_->setVisible(v.listHelpVisible);
    barRollHelp_->setVisible(v.barRollHelpVisible);
    const QColor listBase =
        v.listHighlighted ? kListHighlight : QApplication::palette().color(QPalette::Base);
    if (melodyView_->palette().color(QPalette::Base) != listBase) {
        QPalette palette = melodyView_->palette();
        palette.setColor(QPalette::Base, listBase);
        melodyView_->setPalette(palette);
    }
    if (barRoll_->font().bold() != v.barRollBold) {
        QFont f = barRoll_->font();
        f.setBold(v.barRollBold);
        barRoll_->setFont(f);
    }
    barRoll_->refresh();
    melodyModel_->marksChanged();
    melodyModel_->setPlayingRow(v.playingRow);
    melodyModel_->setLikelyDoubleTaps(
        likelyDoubleTapRows(form_.workspace().melody, work.quarterNoteMs));
    showUndoItems();

    const int rows = form_.workspace().melody.size();
    if (v.selectedRow >= rows) {
        v.selectedRow = -1;
    }
    const QModelIndex current = melodyView_->currentIndex();
    if ((current.isValid() ? current.row() : -1) != v.selectedRow) {
        if (v.selectedRow < 0) {
            melodyView_->selectionModel()->clear();
        } else {
            melodyView_->selectRow(v.selectedRow);
        }
    }
    if (v.scrollToRow >= 0) {
        if (v.scrollToRow < rows) {
            melodyView_->scrollTo(melodyModel_->index(v.scrollToRow, 0));
        }
        v.scrollToRow = -1;
    }

    const auto& book = form_.workspace().work.phrases;
    bool namesDiffer = phraseList_->count() != book.size();
    for (int i = 0; !namesDiffer && i < book.size(); ++i) {
        namesDiffer = phraseList_->item(i)->text() != qs(book.at(i).name);
    }
    if (namesDiffer) {
        phraseList_->clear();
        for (const auto& phrase : book.phrases()) {
            phraseList_->addItem(qs(phrase.name));
        }
    }
    if (v.selectedPhrase >= book.size()) {
        v.selectedPhrase = -1;
    }
    if (phraseList_->currentRow() != v.selectedPhrase) {
        phraseList_->setCurrentRow(v.selectedPhrase);
    }
    applyFocus();
    showing_ = false;
}

// "元に戻す" and "やり直す" name the step they would take, and are there only when it is.
void MainWindow::showUndoItems() {
    // Runs at every idle pass: the items are kept, not looked up.
    const auto show = [](QAction* item, const char* caption, const std::string& step,
                         const char* keys) {
        QString text = QString::fromUtf8(caption);
        if (!step.empty()) {
            text += QStringLiteral(" (%1)").arg(qs(step));
        }
        text += u'\t' + QString::fromLatin1(keys);
        if (item->text() != text) {
            item->setText(text);
        }
        item->setEnabled(!step.empty());
    };
    show(undoItem_, "元に戻す", form_.undoStepName(), "Ctrl+Z");
    show(redoItem_, "やり直す", form_.redoStepName(), "Ctrl+Y");
}

void MainWindow::idle() {
    form_.idle();
    showValues();
}

Focus MainWindow::focusOf(const QWidget* widget) const {
    if (!widget) {
        return Focus::Other;
    }
    if (widget == titleEdit_) {
        return Focus::TitleEdit;
    }
    if (widget == phraseNameEdit_) {
        return Focus::PhraseNameEdit;
    }
    if (widget == melodyView_) {
        return Focus::MelodyList;
    }
    if (widget == barRoll_) {
        return Focus::BarRoll;
    }
    if (widget->parentWidget() == accidentalBox_) {
        return Focus::AccidentalGroup;
    }
    if (qobject_cast<const QLineEdit*>(widget)) {
        return Focus::OtherTextBox;
    }
    return Focus::Other;
}

QWidget* MainWindow::widgetFor(Focus focus) const {
    switch (focus) {
        case Focus::TitleEdit:
            return titleEdit_;
        case Focus::PhraseNameEdit:
            return phraseNameEdit_;
        case Focus::MelodyList:
            return melodyView_;
        case Focus::BarRoll:
            return barRoll_;
        case Focus::AccidentalGroup:
            return accidentalGroup_->checkedButton() ? accidentalGroup_->checkedButton()
                                                     : accidentalGroup_->button(0);
        case Focus::OtherTextBox:
        case Focus::Other:
            break;
    }
    return nullptr;
}

void MainWindow::focusChanged(QWidget* now) {
    // Focus in a message box or another window says nothing about this window's controls.
    if (now && now->window() == this) {
        form_.view().focus = focusOf(now);
    }
}

void MainWindow::applyFocus() {
    if (QApplication::activeModalWidget()) {
        return;
    }
    const Focus wanted = form_.view().focus;
    QWidget* target = widgetFor(wanted);
    QWidget* current = QApplication::focusWidget();
    if (target && focusOf(current) != wanted && (!current || current->window() == this)) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == storePhraseButton_ && event->type() == QEvent::MouseButtonRelease) {
        storeButtonReleased(static_cast<QMouseEvent*>(event));
        return false;  // the button still sees its release and springs back
    }
    const QEvent::Type type = event->type();
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        return handleDrag(event);
    }
    if (type == QEvent::WindowDeactivate && watched == this) {
        form_.keyboardLost();  // Ctrl may come up in another window
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this || QApplication::activeModalWidget()) {
        return false;
    }
    // A key travels up from the focused control; the form sees it once, first.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget != first || deliveredBefore(key)) {
        return false;
    }
    if (type == QEvent::KeyRelease) {
        handleKeyRelease(key);
        return false;
    }
    return handleKey(key);
}

bool MainWindow::deliveredBefore(const QKeyEvent* event) {
    const DeliveredKey delivered{event->type(), event->key(), event->timestamp()};
    if (event->timestamp() != 0 && delivered == lastKey_) {
        return true;
    }
    lastKey_ = delivered;
    return false;
}

// The menu key and Shift+F10 open the list's menu under the current row, so that the
// keyboard alone reaches "解析".
bool MainWindow::openMelodyMenuFromKeyboard(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey || QApplication::focusWidget() != melodyView_) {
        return false;
    }
    const QRect row = melodyView_->visualRect(melodyView_->currentIndex());
    const QPoint corner = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
    melodyMenu_->popup(melodyView_->viewport()->mapToGlobal(corner));
    return true;
}

bool MainWindow::handleKey(QKeyEvent* event) {
    const uint32_t tick = pressTime(event);
    if (openMelodyMenuFromKeyboard(event)) {
        return true;
    }
    const int virtualKey = virtualKeyOf(event->key());
    if (virtualKey != 0) {
        dispatch([&] { form_.keyDown(virtualKey, tick); });
    }
    // After the key above withdrew the tap: an edit box keeps its own undo.
    const HistoryKey history = historyKeyOf(event->key(), event->modifiers());
    if (history != HistoryKey::None && !qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        dispatch([&] { history == HistoryKey::Undo ? form_.undo() : form_.redo(); });
        return true;
    }
    bool consumed = false;
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        dispatch([&] { consumed = form_.keyPress(text.at(0).unicode()); });
    }
    return consumed;
}

void MainWindow::handleKeyRelease(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) {
        dispatch([&] { form_.keyUp(kVkControl); });
    }
}

// The X server stamps every key event in ms. An event that lost its stamp on the way (a copy
// from the accessibility bridge) takes the stamp of its native press; where a platform gives
// none, a monotonic clock stands in.
uint32_t MainWindow::pressTime(const QKeyEvent* event) {
    const auto own = event->timestamp() != 0
                         ? std::optional<uint32_t>(static_cast<uint32_t>(event->timestamp()))
                         : std::nullopt;
    const auto native = keyStamps_->takePress(event->nativeScanCode(), own);
    if (own) {
        return *own;
    }
    return native ? *native : monotonicMs();
}

bool MainWindow::storeButtonReleased(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton ||
        !storePhraseButton_->rect().contains(event->position().toPoint())) {
        return false;
    }
    storePhraseMenu_->popup(storeMenuPoint());
    return true;
}

// The window's outer top-left corner plus the positions of the page control and of Button1
// within their parents, moved 16 pixels right and 84 down: just below the button.
QPoint MainWindow::storeMenuPoint() const {
    return frameGeometry().topLeft() + pages_->pos() + storePhraseButton_->pos() + QPoint(16, 84);
}

// Files dragged from a file manager arrive as local file URLs. Whatever control is under the
// pointer, the window takes them, so that a drop on an edit box does not paste the path.
bool MainWindow::handleDrag(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() ||
        !mime->urls().first().isLocalFile()) {
        return false;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        // The drag source is released first; opening the file may show a message box.
        const std::string path = ss(mime->urls().first().toLocalFile());
        QTimer::singleShot(0, this, [this, path] { dispatch([&] { form_.openDropped(path); }); });
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    dispatch([&] { mayClose = form_.closeQuery(); });
    if (mayClose) {
        writeSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::writeSettings() {
    if (settingsWritten_) {
        return;
    }
    settingsWritten_ = true;
    form_.destroy(settings_, WindowPosition{pos().y(), pos().x()});
}

void MainWindow::placeWindow(const std::optional<WindowPosition>& position) {
    if (position) {
        move(position->left, position->top);
        pendingPosition_ = QPoint(position->left, position->top);
        return;
    }
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
}

// The outer frame never goes below 640 pixels: the frame's own height (title bar, borders)
// is known only once the window manager has framed the window.
void MainWindow::keepMinimumHeight() {
    if (!isVisible()) {
        return;
    }
    const int decoration = frameGeometry().height() - height();
    const int minimum = kMinimumFrameHeight - decoration;
    if (minimumHeight() != minimum) {
        setMinimumHeight(minimum);
    }
    if (height() < minimum) {
        resize(width(), minimum);
    }
}

// The stored position is the frame's. Before the window manager has framed the window Qt may
// place the client there instead, so the position is applied once more when the frame is known.
void MainWindow::settlePosition() {
    if (pendingPosition_ && isVisible() && frameGeometry().size() != size()) {
        const QPoint wanted = *pendingPosition_;
        pendingPosition_.reset();
        if (pos() != wanted) {
            move(wanted);
        }
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    keepMinimumHeight();
    settlePosition();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    keepMinimumHeight();
    settlePosition();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Mapping completes after the show event; check the height once it has.
    QTimer::singleShot(0, this, &MainWindow::keepMinimumHeight);
    // The frame may come without a move or resize event of its own: look for it a while.
    // After that a move is the user's own.
    auto* settle = new QTimer(this);
    connect(settle, &QTimer::timeout, this, [this, settle, rounds = 0]() mutable {
        settlePosition();
        if (!pendingPosition_ || ++rounds == 20) {
            pendingPosition_.reset();
            settle->deleteLater();
        }
    });
    settle->start(100);
}

}  // namespace kavrel
