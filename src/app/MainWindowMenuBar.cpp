// The menu bar: every command of the window with the key that does it, so that a command
// need not be known to be found.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "MainWindow.h"
#include "model/VirtualKey.h"

namespace kavrel {

// Adds an entry whose handler runs through dispatch, like the window's buttons. The key may be
// empty but not null, because its first character is read. The menu owns the returned action.
QAction* MainWindow::addMenuItem(QMenu* menu, const char* caption, const char* key,
                                 std::function<void()> handler) {
    // The key after a tab is shown, not bound: the form takes every key as it did before.
    QString text = QString::fromUtf8(caption);
    // "Ctrl+O" makes the text "ファイルを開く…", a tab and "Ctrl+O", and Qt draws the part after the tab
    // in the shortcut column. An empty key adds no tab.
    if (*key != '\0') {
        text += QLatin1Char('\t') + QString::fromUtf8(key);
    }
    QAction* action = menu->addAction(text);
    // With this as the context object, the connection ends when the window is destroyed, so the
    // captured pointer is not used afterwards.
    connect(action, &QAction::triggered, this,
            [this, handler = std::move(handler)] { dispatch(handler); });
    return action;
}

// Sends a key-down without a key-up, so that a menu entry takes the same path in the form as the
// key. It does not dispatch by itself, because addMenuItem already wraps the handler.
void MainWindow::pressFormKey(int virtualKey) {
    form_.keyDown(virtualKey, 0);  // the time matters for Ctrl's taps only
}

// Entries reach the form in three ways: by a direct call, by a letter through commandKey, or by a
// virtual key through pressFormKey. The last two reuse the keyboard's commands, so entry and key
// cannot drift apart.
void MainWindow::buildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    const auto menu = [bar](const char* title, const char* objectName) {
        QMenu* added = bar->addMenu(QString::fromUtf8(title));
        added->setObjectName(QString::fromLatin1(objectName));
        return added;
    };
    // Returns a handler that holds ch by value, as it runs long after this call has ended. Letters
    // are passed in lower case although the menu shows capitals.
    const auto letter = [this](char16_t ch) { return [this, ch] { form_.commandKey(ch); }; };
    const auto key = [this](int virtualKey) {
        return [this, virtualKey] { pressFormKey(virtualKey); };
    };

    fileMenu_ = menu("ファイル", "FileMenu");
    addMenuItem(fileMenu_, "ファイルを開く…", "Ctrl+O", [this] { form_.openFile(); });
    // The dialog opens inside dispatch here, and openSongFile then dispatches again within it. The
    // song button calls chooseSongFile directly instead.
    addMenuItem(fileMenu_, "曲を開く…", "", [this] { chooseSongFile(); });
    addMenuItem(fileMenu_, "ファイル保存", "", [this] { form_.saveFile(); });
    addMenuItem(fileMenu_, "MIDI保存", "", [this] { form_.saveMidiFile(); });
    fileMenu_->addSeparator();
    addMenuItem(fileMenu_, "新規作成(作業)", "N", letter(u'n'));
    fileMenu_->addSeparator();
    addMenuItem(fileMenu_, "終了", "", [this] { close(); });

    editMenu_ = menu("編集", "EditMenu");
    addMenuItem(editMenu_, "元に戻す", "Ctrl+Z", [this] { form_.undo(); });
    addMenuItem(editMenu_, "やり直す", "Ctrl+Y", [this] { form_.redo(); });
    editMenu_->addSeparator();
    addMenuItem(editMenu_, "解析", "", [this] { form_.analyse(); });
    addMenuItem(editMenu_, "テンポで解析", "", [this] { form_.analyseByTempo(); });
    addMenuItem(editMenu_, "新規フレーズ(テンポを残してクリア)", "C", letter(u'c'));
    addMenuItem(editMenu_, "最小音符を切り替え", "M", letter(u'm'));
    addMenuItem(editMenu_, "モードを切り替え(Tempo/Melody/SendMIDI)", "P", letter(u'p'));
    addMenuItem(editMenu_, "リストとバーロールを行き来", "F9", key(kVkF9));
    addMenuItem(editMenu_, "選んだ音の後に休符を入れる", "Y", letter(u'y'));
    addMenuItem(editMenu_, "音符を休符に(休符を音符に)", "U", letter(u'u'));
    editMenu_->addSeparator();
    addMenuItem(editMenu_, "移調: 半音上げる", "", [this] { form_.transpose(+1); });
    addMenuItem(editMenu_, "移調: 半音下げる", "", [this] { form_.transpose(-1); });

    songMenu_ = menu("曲", "SongMenu");
    addMenuItem(songMenu_, "再生/一時停止", "F2", key(kVkF2));
    addMenuItem(songMenu_, "頭出し", "F3", key(kVkF3));
    addMenuItem(songMenu_, "ループの始め(A)", "F4", key(kVkF4));
    addMenuItem(songMenu_, "ループの終わり(B)", "F6", key(kVkF6));
    addMenuItem(songMenu_, "ループ", "F11", key(kVkF11));
    addMenuItem(songMenu_, "遅く", "-", letter(u'-'));
    addMenuItem(songMenu_, "速く", "+", letter(u'+'));
    songMenu_->addSeparator();
    addMenuItem(songMenu_, "メトロノーム", "Ctrl+M", [this] { form_.toggleMetronome(); });
    addMenuItem(songMenu_, "ループを保存", "Ctrl+0", [this] { form_.storeLoopMarker(); });

    previewMenu_ = menu("試聴", "PreviewMenu");
    // previewPageLength() is read when the entry is chosen, not when the menu is built.
    addMenuItem(previewMenu_, "試聴♪", "", [this] { form_.previewToEnd(previewPageLength()); });
    addMenuItem(previewMenu_, "試聴♪(マークまで)", "",
                [this] { form_.previewToMark(previewPageLength()); });
    addMenuItem(previewMenu_, "停止♪", "", [this] { form_.stopPreview(); });
    previewMenu_->addSeparator();
    addMenuItem(previewMenu_, "音高の次の候補", "F12", key(kVkF12));
    addMenuItem(previewMenu_, "確かでない音を曲と試聴", "F10", key(kVkF10));
    addMenuItem(previewMenu_, "音高の聴き取りを中止", "Esc", key(kVkEscape));

    helpMenu_ = menu("ヘルプ", "HelpMenu");
    addMenuItem(helpMenu_, "バージョン", "", [this] { form_.showVersion(); });
}

}  // namespace kavrel
