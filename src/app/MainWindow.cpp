/*
 * Builds the main window and keeps its widgets and the form behind them in step. User actions
 * reach the form through signal connections, either by a direct write into its state or by a
 * handler run through dispatch. showValues goes the other way and copies the form's state into the
 * widgets at each idle pass. The showing_ flag keeps the two directions apart: while it is set,
 * handlers ignore the signals that showValues itself sets off. The player thread reaches the form
 * only through a queued call, so the form's output news is handled on the window's thread.
 */
#include "MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

#include "BarRollView.h"
#include "MelodyTableModel.h"
#include "OutputChooser.h"
#include "QtOwnWindow.h"
#include "QtText.h"
#include "ValueLabel.h"
#include "analysis/DoubleTaps.h"
#include "output/MidiTempo.h"
#include "output/PreviewSchedule.h"

namespace kavrel {

namespace {

const QColor kListHighlight(221, 255, 247);
// What a screen reader says before each value.
const char* const kTempoCaption = "テンポ ♩=";
const char* const kQuarterNoteCaption = "4分音符長(ms)";
const char* const kStatusCaptions[4] = {"ステップ", "フォーカス", "コピー", "変更"};

// setText on a QLineEdit moves the cursor to the end and drops the selection and the undo history,
// even for equal text. Without the comparison each idle pass would do that to a box the user is
// typing in.
void setText(QLineEdit* edit, const std::string& text) {
    const QString value = qs(text);
    if (edit->text() != value) {
        edit->setText(value);
    }
}

// Checks the button with this id, or clears the group when no button has it.
void setChecked(QButtonGroup* group, int id) {
    QAbstractButton* wanted = group->button(id);
    if (wanted && !wanted->isChecked()) {
        wanted->setChecked(true);
    } else if (!wanted && group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step and put back afterwards.
        group->setExclusive(false);
        group->checkedButton()->setChecked(false);
        group->setExclusive(true);
    }
}

}  // namespace

MainWindow::MainWindow(const WindowBackends& backends, QWidget* parent)
    : QMainWindow(parent),
      form_(backends.dialogs),
      jobRunner_(std::make_unique<ThreadJobRunner>([this] { showFileProgress(); },
                                                   [this] { showValues(); })),
      keyStamps_(std::make_unique<NativeKeyStamps>(this)),
      settings_(backends.settings),
      midiOutput_(backends.midiOutput),
      windows_(backends.windows),
      ownWindow_(std::make_unique<QtOwnWindow>(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kavrel"));
    // CustomizeWindowHint turns the default title bar buttons off, so the wanted ones are named
    // one by one. The maximise button is left out, which fits a window with a set client size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    form_.useJobRunner(*jobRunner_);
    form_.workspace().output.port.setOutput(&midiOutput_);
    form_.workspace().output.prepareThread = backends.preparePlayerThread;
    const auto position = form_.create(settings_);
    // The layout and the menus must exist before the bind functions run, because these connect to
    // the widgets and look menu actions up by object name.
    buildLayout();
    buildMenus();
    buildMenuBar();
    buildStatusBar();
    bindControls();
    setAcceptDrops(true);
    bindEditing();
    bindOutput();
    bindSound();
    bindSong();
    // The song backends are handed over as a pair: if either is null, the form gets neither.
    if (backends.songs && backends.sound) {
        form_.useSongBackends(*backends.songs, *backends.sound);
    }
    if (backends.pitch) {
        form_.usePitchBackend(*backends.pitch);
    }
    // The menu bar goes above the client area the window has always had, not into it.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    placeWindow(position);
    // The widgets get the form's values once here, before the event filters and the idle
    // connection are in place.
    showValues();
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(keyStamps_.get());
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusChanged(now); });
    // aboutToBlock is emitted when the event loop has nothing left to do and is about to sleep.
    // idle therefore runs after each burst of events, and work in it that posts new events would
    // keep the loop awake.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &MainWindow::idle);
}

MainWindow::~MainWindow() {
    // The filters come off first, so that no event reaches a window that is being taken apart. The
    // settings are written in the destructor's body because the form and the child widgets still
    // exist there.
    qApp->removeEventFilter(this);
    qApp->removeNativeEventFilter(keyStamps_.get());
    writeSettings();
}

void MainWindow::bindControls() {
    // The connection keeps a pointer to the string in the form's workspace. That string may be
    // assigned to at will, but it must stay at the same address for as long as the box can send
    // signals.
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
    connect(midiFromSongBox_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!showing_) {
            // The user's choice goes to the settings store at once, whereas the audition box below
            // changes only the view.
            form_.workspace().keySending.midiFromSongStart = checked;
            saveMidiFromSongStart(settings_, checked);
        }
    });
    connect(auditionBox_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!showing_) {
            form_.view().audition = checked;
        }
    });
    // A selection changed by the mouse, the keyboard or a screen reader's action alike.
    auto onSelected = [this](QButtonGroup* group, void (MainForm::*handler)(int)) {
        connect(group, &QButtonGroup::idToggled, this, [this, handler](int id, bool checked) {
            // A change of selection sends idToggled twice, once for the button that loses the
            // check and once for the one that gets it. Only the second runs the handler, so one
            // click is one call.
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
                // The view's page is set before the handler runs, so the form already knows the
                // new page and a later showValues does not switch the tab back.
                form_.view().page = index;
                form_.choosePage(index);
            });
        }
    });
    // The connection belongs to the selection model the view has at this moment. Setting another
    // model on the view would replace that object, and the selected row would no longer reach the
    // form.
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
    // For a scrolling view the position is given in the coordinates of its viewport, so it is
    // mapped from there and not from the view. popup returns at once and does not hold up the
    // event loop.
    connect(melodyView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        melodyMenu_->popup(melodyView_->viewport()->mapToGlobal(pos));
    });
}

void MainWindow::bindEditing() {
    auto onAction = [this](const char* objectName, auto handler) {
        // The lookup happens once, and the handler is copied into the connection. An action's
        // object name must therefore match the text given here, whatever its caption says.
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
    // activated is sent only for a choice by the user, not for setCurrentIndex, so no test of
    // showing_ is needed here.
    connect(minimumNoteBox_, &QComboBox::activated, this,
            [this](int index) { dispatch([&] { form_.chooseMinimumNote(index); }); });
}

// The transposition menu opens over the list: the window's outer corner, plus the list's
// offset inside the window, plus (16, 64).
QPoint MainWindow::transposeMenuPoint() const {
    // The list's offset is measured inside the window, while the frame's corner includes the title
    // bar and border. A frame at (100, 50) with the list at (10, 80) gives (126, 194).
    const QPoint listOffset = melodyView_->mapTo(this, QPoint(0, 0));
    const QRect frame = frameGeometry();
    return QPoint(frame.x() + listOffset.x() + 16, frame.y() + listOffset.y() + 64);
}

void MainWindow::openRequestedMenus() {
    Presentation& v = form_.view();
    if (v.transposeMenuRequested) {
        // The request is cleared before the menu opens, so one request opens it once, however
        // often this method runs.
        v.transposeMenuRequested = false;
        transposeMenu_->popup(transposeMenuPoint());
    }
}

void MainWindow::bindOutput() {
    OutputState& output = form_.workspace().output;
    output.opener = std::make_unique<ThreadOpener>();  // opening a port never holds the window
    // The player thread only queues a call; the news is shown on this thread.
    output.wake = [this] {
        // With this window as the context, the queued call runs on the window's thread and is
        // dropped if the window is destroyed before its turn comes.
        QMetaObject::invokeMethod(
            this, [this] { dispatch([&] { form_.outputProgress(); }); }, Qt::QueuedConnection);
    };
    auto onAction = [this](const char* objectName, auto handler) {
        QAction* action = melodyMenu_->findChild<QAction*>(QString::fromLatin1(objectName));
        connect(action, &QAction::triggered, this, [this, handler] { dispatch(handler); });
    };
    // The page length is worked out when the action is triggered, so it follows the height the
    // list has at that time.
    onAction("N4", [this] { form_.previewToEnd(previewPageLength()); });
    onAction("N8", [this] { form_.previewToMark(previewPageLength()); });
    onAction("N5", [this] { form_.stopPreview(); });
    connect(midiTestButton_, &QPushButton::clicked, this,
            [this] { dispatch([&] { form_.playTestNote(); }); });

    // The cast is not checked at run time: the box must have been created as an OutputChooser.
    static_cast<OutputChooser*>(midiOutputBox_)->aboutToShowPopup = [this] {
        refreshOutputChooser();
    };
    connect(midiOutputBox_, &QComboBox::activated, this, [this](int index) {
        // The name is copied before dispatch, so the choice does not depend on the box's entries,
        // which showOutputs clears and fills again.
        const std::string name = ss(midiOutputBox_->itemText(index));
        dispatch([&] { form_.chooseOutput(settings_, name); });
    });
    showChosenOutput();
}

// Listing asks the system (a JACK client, the ALSA sequencer), which start-up does not wait
// for: until the chooser opens, it shows the stored choice, or what the default presumably is.
void MainWindow::showChosenOutput() {
    const std::string chosen = midiOutput_.chosen();
    midiOutputBox_->clear();
    midiOutputBox_->addItem(qs(chosen.empty() ? midiOutput_.presumedDefault() : chosen));
    midiOutputBox_->setEnabled(true);
}

// Lists the outputs there are now and shows the one a preview would open.
void MainWindow::refreshOutputChooser() {
    showOutputs(midiOutput_.destinations());
}

// Opening an output lists them anyway, on the opener's thread: the chooser shows that list
// rather than asking the system again here.
void MainWindow::showListedOutputs() {
    // The exchange takes the list and leaves nothing behind, so each list is shown once and a call
    // without a new one changes nothing.
    if (auto listed = std::exchange(form_.workspace().output.listedDestinations, std::nullopt)) {
        showOutputs(*listed);
    }
}

void MainWindow::showOutputs(const std::vector<std::string>& names) {
    midiOutputBox_->clear();
    for (const std::string& name : names) {
        midiOutputBox_->addItem(qs(name));
    }
    // The first entry added to an empty box becomes the current one, so the wanted output is
    // selected by its text afterwards. None of this sends activated, so filling the box does not
    // count as a choice.
    midiOutputBox_->setCurrentText(qs(pickDestination(names, midiOutput_.chosen())));
    midiOutputBox_->setEnabled(midiOutputBox_->count() > 0);
    // The popup is made as wide as the longest name plus 8 pixels, even when the box itself is
    // narrower.
    midiOutputBox_->view()->setMinimumWidth(midiOutputBox_->view()->sizeHintForColumn(0) + 8);
}

// The rows the list shows at once, less one: the preview scrolls by that many.
int MainWindow::previewPageLength() const {
    return pageLength(melodyView_->viewport()->height(),
                      melodyView_->verticalHeader()->defaultSectionSize());
}

void MainWindow::showValues() {
    // Setting a widget can send signals that lead back here; the nested call returns, and the
    // outer one finishes the work.
    if (showing_) {
        return;
    }
    // The flag must be cleared again on every way out. A return added between here and the end
    // would leave it set, after which the handlers would ignore the user and this method would do
    // nothing.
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
    setValue(tempoLabel_, kTempoCaption, shownTempo(work));
    setValue(quarterNoteLabel_, kQuarterNoteCaption, work.quarterNoteMs);
    for (int i = 0; i < 4; ++i) {
        setValue(statusPanels_[i], kStatusCaptions[i], v.status.panel(i));
        if (leadInBoxes_[i]->isChecked() != phrase.leadInBoxes[static_cast<std::size_t>(i)]) {
            leadInBoxes_[i]->setChecked(phrase.leadInBoxes[static_cast<std::size_t>(i)]);
        }
    }
    if (midiFromSongBox_->isChecked() != keys.midiFromSongStart) {
        midiFromSongBox_->setChecked(keys.midiFromSongStart);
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
    // A page number without a tab is ignored and the present tab stays.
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
    // The flags are worked out afresh on each pass, because a new length, a new interval or
    // another tempo can change them.
    melodyModel_->setLikelyDoubleTaps(
        likelyDoubleTapRows(form_.workspace().melody, work.quarterNoteMs));
    std::vector<PitchMark> pitchMarks = form_.pitchMarks();
    // The bar roll reads the marks before they are moved into the list's model. In the other order
    // it would get an emptied vector.
    barRoll_->showPitchMarks(barRollPitchMarks(form_.workspace(), pitchMarks));
    melodyModel_->setPitchMarks(std::move(pitchMarks));
    showUndoItems();

    const int rows = form_.workspace().melody.size();
    // Rows may have been deleted since the row was selected. With 5 rows the valid ones are 0 to
    // 4, so a selected row of 5 becomes -1, meaning none.
    if (v.selectedRow >= rows) {
        v.selectedRow = -1;
    }
    const QModelIndex current = melodyView_->currentIndex();
    if ((current.isValid() ? current.row() : -1) != v.selectedRow) {
        if (v.selectedRow < 0) {
            // clear() drops the current index together with the selection. clearSelection() would
            // keep the index, and the comparison above would then fail on each pass.
            melodyView_->selectionModel()->clear();
        } else {
            melodyView_->selectRow(v.selectedRow);
        }
    }
    // A scroll request is used up here even when its row is gone. If it stayed set, each pass
    // would pull the list back while the user scrolls.
    if (v.scrollToRow >= 0) {
        if (v.scrollToRow < rows) {
            melodyView_->scrollTo(melodyModel_->index(v.scrollToRow, 0));
        }
        v.scrollToRow = -1;
    }

    showFileProgress();
    const auto& book = form_.workspace().work.phrases;
    showPhraseNames(book);
    // The names are brought up to date first, because a row can be made current only once its
    // entry exists. A selection past the end of the book becomes -1.
    if (v.selectedPhrase >= book.size()) {
        v.selectedPhrase = -1;
    }
    if (phraseList_->currentRow() != v.selectedPhrase) {
        phraseList_->setCurrentRow(v.selectedPhrase);
    }
    showSong();
    applyFocus();
    // The flag is cleared last, so signals set off by showSong and applyFocus are still taken as
    // the form's own changes.
    showing_ = false;
}

// A save or an open reports its progress often: only its panel changes.
void MainWindow::showFileProgress() {
    setValue(fileProgress_, "ファイル", form_.view().fileProgress);
}

// Runs at every idle pass, so it looks at the book only when its revision changed, and then
// touches only the entries that changed: a book of ten thousand phrases costs what one does.
void MainWindow::showPhraseNames(const PhraseBook& book) {
    if (shownBookRevision_ == book.revision()) {
        return;
    }
    const PhraseBook::Entries& entries = book.entries();
    // Only the positions present in both lists are compared. With 5 shown and 7 in the book, 5 are
    // compared and 2 added; with 7 shown and 5 in the book, 5 are compared and the last 2 removed.
    const std::size_t kept = std::min(shownPhrases_.size(), entries.size());
    for (std::size_t i = 0; i < kept; ++i) {
        // Names are compared only where the entry itself is another one. A renamed phrase must
        // therefore arrive as a new entry: a name altered inside the old one would not be noticed.
        if (entries[i] != shownPhrases_[i] && entries[i]->name != shownPhrases_[i]->name) {
            phraseList_->item(static_cast<int>(i))->setText(qs(entries[i]->name));
        }
    }
    while (static_cast<std::size_t>(phraseList_->count()) > entries.size()) {
        // takeItem hands the entry over to the caller, who must delete it. Taking from the end
        // leaves the positions of the others unchanged.
        delete phraseList_->takeItem(phraseList_->count() - 1);
    }
    for (std::size_t i = kept; i < entries.size(); ++i) {
        phraseList_->addItem(qs(entries[i]->name));
    }
    // The copy and the revision belong together: the next call trusts the revision to skip the
    // work and the copy to find the differences.
    shownPhrases_ = entries;
    shownBookRevision_ = book.revision();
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
        // A menu shows the text after a tab in its shortcut column. This only displays the keys
        // and does not register them as a shortcut.
        text += u'\t' + QString::fromLatin1(keys);
        if (item->text() != text) {
            item->setText(text);
        }
        // An empty step name means there is nothing to undo or redo, so the item shows its bare
        // caption and is disabled.
        item->setEnabled(!step.empty());
    };
    show(undoItem_, "元に戻す", form_.undoStepName(), "Ctrl+Z");
    show(redoItem_, "やり直す", form_.redoStepName(), "Ctrl+Y");
}

// The form does its idle work first, so that whatever it changes is shown in the same pass and not
// only after the next event.
void MainWindow::idle() {
    form_.idle();
    showValues();
}

}  // namespace kavrel
