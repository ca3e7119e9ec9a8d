#include "KeySending.h"

#include <optional>
#include <utility>
#include <vector>

#include "../editing/BarRoll.h"
#include "../model/DecimalText.h"
#include "KeySequence.h"

namespace kavrel {

namespace {

constexpr std::chrono::milliseconds kFrontPollInterval{50};

// The first note row after any rests has a pitch to type.
bool sendsANote(const MelodyList& melody) {
    for (int row = 1; row < melody.size(); ++row) {
        if (!isRest(melody.row(row))) {
            return !melody.field(row, Field::NoteNumber).empty();
        }
    }
    return false;
}

// Keeps a flag set for as long as it lives.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};

// Minimises the tool's window while keys are sent, and restores it however the sending
// ends, an error included.
class MinimisedScope {
  public:
    explicit MinimisedScope(OwnWindow& own) : own_(own) { own_.minimise(); }
    ~MinimisedScope() { own_.restore(); }
    MinimisedScope(const MinimisedScope&) = delete;
    MinimisedScope& operator=(const MinimisedScope&) = delete;

  private:
    OwnWindow& own_;
};

// Asks for the target to come to the front and waits until it has, letting the window events
// run meanwhile. False when it is not in front within the wait limit.
bool bringTargetToFront(WindowServices& windows, OwnWindow& own, WindowHandle target) {
    if (windows.foregroundWindow() == target) {
        return true;
    }
    windows.bringToFront(target);
    for (auto waited = std::chrono::milliseconds{0}; waited < kFrontWaitLimit;
         waited += kFrontPollInterval) {
        own.runPendingEvents();
        if (windows.foregroundWindow() == target) {
            return true;
        }
        windows.wait(kFrontPollInterval);
    }
    return windows.foregroundWindow() == target;
}

// How typing ended: every key went, another window came to the front first, or a key failed.
struct Typed {
    bool completed = false;
    std::optional<WindowSystemError> failure;
};

// Types the keys one by one, while the target stays in front.
Typed typeKeys(const std::vector<int>& keys, std::chrono::milliseconds pause,
               WindowServices& windows, OwnWindow& own, WindowHandle target) {
    for (int key : keys) {
        if (windows.foregroundWindow() != target) {
            return {};
        }
        if (auto failure = windows.sendKey(key)) {
            return {false, std::move(failure)};
        }
        windows.wait(pause);
        own.runPendingEvents();
    }
    return {true, std::nullopt};
}

// Brings the target to the front and types the keys with the tool's window minimised, then says
// how that ended; a key that failed is returned instead.
std::optional<WindowSystemError> typeIntoTarget(Workspace& ws, WindowServices& windows,
                                                OwnWindow& own, WindowHandle target,
                                                const std::vector<int>& keys,
                                                std::chrono::milliseconds pause) {
    const FlagScope busy(ws.keyTarget.sending);  // window events run from here on
    if (!bringTargetToFront(windows, own, target)) {
        ws.dialogs.showMessage("送信先のウィンドウを前面にできませんでした");
        return std::nullopt;
    }
    Typed typed;
    {
        const MinimisedScope minimised(own);
        typed = typeKeys(keys, pause, windows, own, target);
    }
    if (!typed.failure) {
        ws.dialogs.showMessage(typed.completed ? "キー送信が終わりました"
                                               : "キー送信が途中で中断されました");
    }
    return typed.failure;
}

// Shows what failed; true when something did.
bool reported(Workspace& ws, const std::optional<WindowSystemError>& failure) {
    if (failure) {
        ws.dialogs.showError(windowSystemErrorMessage(*failure));
    }
    return failure.has_value();
}

}  // namespace

bool isKeyTimingText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

void findSequencerWindow(Workspace& ws, WindowServices& windows) {
    KeyTarget& target = ws.keyTarget;
    KeySendingSettings& settings = ws.keySending;
    Presentation& view = ws.view;
    target.window = kNoWindow;
    target.matchCount = 0;
    if (reported(ws, windows.connect())) {
        return;
    }
    for (const TopLevelWindow& window : windows.topLevelWindows()) {
        if (window.title.find(kSequencerTitleFragment) != std::string::npos) {
            target.window = window.handle;
            settings.targetTitle = window.title;
            ++target.matchCount;
        }
    }
    if (target.matchCount == 1) {
        settings.targetHandle = toText(static_cast<int64_t>(target.window));
        view.searchResult = "取得成功";
        view.searchFailed = false;
        return;
    }
    // No window, or more than one: the last one found stays the target all the same.
    settings.targetTitle.clear();
    view.searchResult = target.matchCount == 0 ? "起動していません" : "2つ以上起動しています";
    view.searchFailed = true;
}

void sendMelodyKeys(Workspace& ws, WindowServices& windows, OwnWindow& own) {
    if (ws.keyTarget.sending) {
        return;  // a click that arrived while an earlier click is sending
    }
    const MelodyList& melody = ws.melody;
    if (melody.empty()) {
        ws.dialogs.showMessage("データが入力されていません");
        return;
    }
    if (melody.size() < 2 || !sendsANote(melody)) {
        ws.dialogs.showMessage("音階が入っていません");
        return;
    }
    if (!isKeyTimingText(ws.keySending.keyTiming)) {
        ws.dialogs.showMessage("キー送信タイミングに数字以外の文字が入っていませんか？");
        return;
    }
    const std::chrono::milliseconds pause{toInt(ws.keySending.keyTiming)};
    const WindowHandle target = ws.keyTarget.window;
    if (target == kNoWindow) {
        ws.dialogs.showMessage("送信先のウィンドウがありません\nハンドル取得で探してください");
        return;
    }
    if (reported(ws, windows.connect())) {
        return;
    }
    if (!windows.exists(target)) {
        ws.dialogs.showMessage(
            "送信先のウィンドウが閉じられています\nハンドル取得で探し直してください");
        return;
    }
    // Every field is converted before anything happens on the desktop.
    const std::vector<int> keys =
        buildKeySequence(melody, ws.keySending.startBar, leadInRest(ws.phrase));
    // A key that failed is reported once the window is back and the send has ended.
    reported(ws, typeIntoTarget(ws, windows, own, target, keys, pause));
}

}  // namespace kavrel
