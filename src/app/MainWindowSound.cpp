// The built-in synthesizer's soundfont beside the MIDI output, and beside the song's
// transport the metronome and the song's named loops.
#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "MainWindow.h"
#include "QtText.h"
#include "form/SongLoops.h"
#include "output/MidiOutput.h"
#include "output/SoundFontChoice.h"

namespace kavrel {

namespace {

// "TimGM6mb（6 MB）": the size says what the choice costs in memory, as FluidSynth keeps a
// soundfont's samples whole.
QString soundFontItem(const std::string& path) {
    // The error_code overload doesn't throw, so a file whose size can't be read is still listed,
    // by its title alone.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    QString title = qs(soundFontTitle(path));
    if (error) {
        return title;
    }
    // Adding half a megabyte before the division rounds to the nearest: 5,700,000 bytes become
    // 6,200,000 and show as 6, while 5,400,000 show as 5. A file under 500,000 bytes shows 0.
    const auto megabytes = static_cast<qulonglong>((bytes + 500'000) / 1'000'000);
    return QStringLiteral("%1（%2 MB）").arg(title).arg(megabytes);
}

// The button has no parent yet; whoever lays it out gives it one. The `key` text serves both as
// tooltip and as accessible description, so a screen reader gets the same hint as the mouse.
QToolButton* keyedButton(const char* caption, const char* objectName, const char* key) {
    auto* button = new QToolButton;
    button->setText(QString::fromUtf8(caption));
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFocusPolicy(Qt::TabFocus);  // a click leaves the keyboard where it was
    button->setToolTip(QString::fromUtf8(key));
    button->setAccessibleDescription(QString::fromUtf8(key));
    return button;
}

}  // namespace

// Only creates the widgets. bindSound connects them and showBeatAndLoops fills them, so this has
// to run before either.
void MainWindow::buildBeatAndLoopControls() {
    metronomeButton_ = keyedButton("メトロノーム", "MetronomeButton", "Ctrl+M");
    metronomeButton_->setCheckable(true);
    loopMarkerBox_ = new QComboBox;
    loopMarkerBox_->setObjectName(QStringLiteral("LoopMarkerBox"));
    loopMarkerBox_->setAccessibleName(QStringLiteral("保存したループ"));
    loopMarkerBox_->setToolTip(QStringLiteral("Ctrl+0 で A–B を保存、Ctrl+1〜9 で選ぶ"));
    loopMarkerBox_->setFocusPolicy(Qt::TabFocus);
    // The width follows the minimum contents length, not the longest item, so a long loop name
    // can't widen the box.
    loopMarkerBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    loopMarkerBox_->setMinimumContentsLength(8);
    loopNameButton_ = keyedButton("名前…", "LoopNameButton", "選んだループの名前");
}

// Fills the soundfont box and connects the controls and shortcuts. It is meant to run once: a
// second call would add each soundfont and each connection again.
void MainWindow::bindSound() {
    soundFontBox_->setObjectName(QStringLiteral("SoundFontBox"));
    soundFontBox_->setAccessibleName(QStringLiteral("音色"));
    soundFontBox_->setToolTip(
        QStringLiteral("内蔵シンセサイザーの音色。大きい音色ほどメモリを使います"));
    soundFontBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    soundFontBox_->setMinimumContentsLength(12);
    const std::string loaded = midiOutput_.soundFont();
    for (const std::string& path : midiOutput_.soundFonts()) {
        // The path travels as item data, since the shown title with its size can't be turned back
        // into a path.
        soundFontBox_->addItem(soundFontItem(path), qs(path));
        // Qt selects the first item added to an empty box, so that one stays current when no path
        // equals the loaded one.
        if (path == loaded) {
            soundFontBox_->setCurrentIndex(soundFontBox_->count() - 1);
        }
    }
    // A single soundfont is shown but leaves nothing to choose; with none the box is hidden.
    soundFontBox_->setEnabled(soundFontBox_->count() > 1);
    soundFontBox_->setVisible(soundFontBox_->count() > 0);
    // `activated` comes only from the user's choice, so setting the index from code, here or in
    // showBeatAndLoops, dispatches nothing.
    connect(soundFontBox_, &QComboBox::activated, this, [this](int index) {
        const std::string path = ss(soundFontBox_->itemData(index).toString());
        dispatch([&] { form_.chooseSoundFont(settings_, path); });
    });

    connect(metronomeButton_, &QToolButton::clicked, this,
            [this] { dispatch([&] { form_.toggleMetronome(); }); });
    connect(loopMarkerBox_, &QComboBox::activated, this, [this](int index) {
        // The placeholder of an empty list carries 0, which is no loop number.
        const int number = loopMarkerBox_->itemData(index).toInt();
        if (number > 0) {
            dispatch([&] { form_.chooseLoopMarker(number); });
        }
    });
    connect(loopNameButton_, &QToolButton::clicked, this, &MainWindow::nameLoopMarker);
    // Chords, so no tap, and no character a spin box would take.
    auto* metronomeKey = new QAction(this);
    metronomeKey->setObjectName(QStringLiteral("MetronomeKey"));
    metronomeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    metronomeKey->setShortcutContext(Qt::WindowShortcut);
    connect(metronomeKey, &QAction::triggered, this, [this] {
        dispatch([&] {
            form_.shortcutTaken();
            form_.toggleMetronome();
        });
    });
    addAction(metronomeKey);
    // Runs from 0 to kLoopMarkerCount inclusive. The digit keys have consecutive codes, so Key_0 +
    // 3 is Key_3; 0 stores a loop and the others choose one.
    for (int number = 0; number <= kLoopMarkerCount; ++number) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("LoopMarkerKey%1").arg(number));
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, number] {
            dispatch([&] {
                form_.shortcutTaken();
                if (number == 0) {
                    form_.storeLoopMarker();
                } else {
                    form_.chooseLoopMarker(number);
                }
            });
        });
        addAction(action);
    }
}

// Brings the controls in line with the form's state. A click has already flipped the checkable
// metronome button, and this sets it back if the song's metronome didn't follow.
void MainWindow::showBeatAndLoops() {
    const SongSession& song = form_.song();
    if (metronomeButton_->isChecked() != song.metronomeOn()) {
        metronomeButton_->setChecked(song.metronomeOn());
    }
    metronomeButton_->setEnabled(song.loaded());
    std::vector<std::pair<int, std::string>> items;
    if (song.loaded()) {
        const LoopMarkers& markers = form_.loopMarkers();
        for (int n = 1; n <= kLoopMarkerCount; ++n) {
            // Loop numbers start at 1, array slots at 0. Empty slots are skipped, so with loops 1
            // and 3 stored the second item is loop 3; the number is therefore kept with each text.
            if (const auto& marker = markers[static_cast<std::size_t>(n - 1)]) {
                items.emplace_back(n, loopMarkerText(n, *marker, song.song()->sampleRate()));
            }
        }
    }
    std::string listed;
    for (const auto& item : items) {
        listed += item.second + '\n';
    }
    // The joined texts are compared with those last shown, and the box is rebuilt only when they
    // differ. The count check covers the first call, where both strings can be empty and the
    // placeholder is still to be added.
    if (listed != shownLoops_ || loopMarkerBox_->count() == 0) {
        shownLoops_ = listed;
        // Read before clear(), which loses the selection.
        const int chosen = loopMarkerBox_->currentData().toInt();
        loopMarkerBox_->clear();
        if (items.empty()) {
            loopMarkerBox_->addItem(QStringLiteral("ループ一覧（Ctrl+0 で保存）"), 0);
        }
        for (const auto& [number, text] : items) {
            loopMarkerBox_->addItem(qs(text), number);
        }
        // Selects by loop number, not by position. If loop 3 was chosen and loops 1, 3 and 5
        // remain, index 1 is selected; if loop 3 is gone, findData gives -1 and the first item is
        // taken.
        const int again = loopMarkerBox_->findData(chosen);
        loopMarkerBox_->setCurrentIndex(std::max(again, 0));
    }
    loopMarkerBox_->setEnabled(!items.empty());
    loopNameButton_->setEnabled(!items.empty());
}

void MainWindow::nameLoopMarker() {
    const int number = loopMarkerBox_->currentData().toInt();
    const LoopMarkers& markers = form_.loopMarkers();
    // The test for number < 1 comes first, as the placeholder's 0 would otherwise index slot -1.
    if (number < 1 || !markers[static_cast<std::size_t>(number - 1)]) {
        return;
    }
    bool accepted = false;
    const QString name = QInputDialog::getText(
        this, QStringLiteral("ループの名前"),
        QStringLiteral("ループ%1 の名前（空にすると消えます）").arg(number), QLineEdit::Normal,
        qs(markers[static_cast<std::size_t>(number - 1)]->name), &accepted);
    // Cancelling and accepting an emptied field both give an empty text; only the flag tells them
    // apart.
    if (accepted) {
        dispatch([&] { form_.renameLoopMarker(number, ss(name)); });
    }
}

}  // namespace kavrel
