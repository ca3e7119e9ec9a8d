/*
 * Drives the form's window search and key sending against a fake desktop and checks which keys
 * reach which window. findSequencer stores a target in ws().keyTarget; sendKeys then checks the
 * fields, waits until that window is in front, minimises its own window, types key by key and
 * restores itself. The tests steer this through the two fakes: polls until the front is reached,
 * callbacks after a key or on an event run, and injected failures. A search has to come before a
 * send, which takes its target from it.
 */
#include "FakeDesktop.h"
#include "FormFixture.h"
#include "KeyNames.h"
#include "output/KeySending.h"

namespace kavrel::testing {
namespace {

constexpr WindowHandle kSequencer = 0x1400007;
constexpr WindowHandle kOwn = 0x800003;
constexpr WindowHandle kOther = 0x2200001;

// Seven keys set the position, bar 1 and tick 0, then each note takes 13: the quarter is 60 with
// 480 typed twice, the eighth 62 with 240 typed twice, so 7 + 13 + 13 = 33.
const char* const kQuarterAndEighth =
    "L L 1 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D 6 2 R 2 4 0 L L 2 4 0 R D";

class KeySending : public FormFixture {
  protected:
    KeySending() {
        // Only kSequencer's title has "Cherry" between two spaces, so a search over this list
        // finds one match.
        desktop.windows = {
            {kOwn, "Kavrel"}, {kSequencer, "Domino Cherry - song.mid"}, {kOther, "editor"}};
        desktop.front = kOwn;
    }

    void findWindow() { form.findSequencer(desktop); }
    void sendKeys() { form.sendKeys(desktop, own); }
    // The two notes of the 33-key example, and the sequencer found.
    void prepareQuarterAndEighth() {
        enterNotes({4, 2});
        melody().setField(2, Field::NoteNumber, "62");
        findWindow();
        ASSERT_EQ(ws().keyTarget.window, kSequencer);
    }

    FakeDesktop desktop;
    FakeOwnWindow own;
};

// Only "Cherry" with a space on both sides counts. In the first case "[Cherry]" does not match,
// but " Cherry " later in the same title does; a lower-case "cherry", or the word at the very
// start or end of a title, is passed over.
TEST_F(KeySending, WindowSearchLooksForCherryBetweenSpaces) {
    struct Case {
        const char* name;
        std::vector<std::string> titles;
        WindowHandle target;  // handles are 1, 2, 3 ... in the order of the titles
        const char* handleText;
        const char* titleText;
        const char* result;
        bool red;
    } cases[] = {
        {"one match",
         {"Kavrel", "[Cherry] song - MIDI Cherry v2", "x"},
         2,
         "2",
         "[Cherry] song - MIDI Cherry v2",
         "取得成功",
         false},
        {"Cherry without a space on both sides",
         {"Cherry window", "MIDI Cherry", "My cherry app", "xCherry y", ""},
         kNoWindow,
         "old",
         "",
         "起動していません",
         true},
        {"two matches, the last one found stays",
         {"a Cherry b", "editor", "c Cherry d"},
         3,
         "old",
         "",
         "2つ以上起動しています",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.windows.clear();
        for (std::size_t i = 0; i < c.titles.size(); ++i) {
            desktop.windows.push_back({i + 1, c.titles[i]});
        }
        // Seeded so that an untouched field can be told from a cleared one: without exactly one
        // match the handle text stays "old" while the title is emptied, even when two matches
        // leave window 3 as the target.
        ws().keySending.targetHandle = "old";
        ws().keySending.targetTitle = "old title";
        findWindow();
        EXPECT_EQ(ws().keyTarget.window, c.target);
        EXPECT_EQ(ws().keySending.targetHandle, c.handleText);
        EXPECT_EQ(ws().keySending.targetTitle, c.titleText);
        EXPECT_EQ(ws().view.searchResult, c.result);
        EXPECT_EQ(ws().view.searchFailed, c.red);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(KeySending, TypesTheMelodyIntoTheSequencerWhileMinimised) {
    prepareQuarterAndEighth();
    ws().keySending.keyTiming = "100";
    // Three polls find the sequencer still behind and the fourth finds it in front, which gives
    // the three waits and four event runs that precede the first key.
    desktop.pollsUntilInFront = 3;
    std::vector<std::size_t> keysWhenEventsRan;
    own.onEvents = [&] { keysWhenEventsRan.push_back(desktop.sent.size()); };
    sendKeys();

    EXPECT_EQ(desktop.broughtToFront, std::vector<WindowHandle>{kSequencer});
    EXPECT_EQ(keyNames(desktop.keysTo(kSequencer)), kQuarterAndEighth);
    EXPECT_EQ(desktop.sent.size(), 33u);
    // Waiting for the front (events run before each poll), then one pause after each key.
    ASSERT_EQ(desktop.waits.size(), 3u + 33u);
    for (std::size_t i = 3; i < desktop.waits.size(); ++i) {
        EXPECT_EQ(desktop.waits[i], std::chrono::milliseconds(100));
    }
    EXPECT_EQ(keysWhenEventsRan.size(), 4u + 33u);
    // The last event run sees all 33 keys, so events run after a key and not before it.
    EXPECT_EQ(keysWhenEventsRan.back(), 33u);
    EXPECT_EQ(own.calls, (std::vector<std::string>{"minimise", "restore"}));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"キー送信が終わりました"});
    EXPECT_FALSE(ws().keyTarget.sending);
    EXPECT_FALSE(ws().changed);
}

TEST_F(KeySending, AKeyTimingOfZeroSendsWithoutPauseAndTheLeadInRestMovesTheStart) {
    prepareQuarterAndEighth();
    desktop.front = kSequencer;
    ws().keySending.keyTiming = "0";
    ws().keySending.startBar = "3";
    // The first two boxes are a half and a quarter rest, 960 + 480 = 1440 ticks, typed after the
    // bar as "3 : 1 4 4 0".
    ws().phrase.leadInBoxes = {true, true, false, false};
    sendKeys();
    EXPECT_TRUE(desktop.broughtToFront.empty());
    EXPECT_EQ(keyNames(desktop.keysTo(kSequencer)).substr(0, 19), "L L 3 : 1 4 4 0 R R");
    EXPECT_EQ(desktop.waited(), std::chrono::milliseconds(0));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"キー送信が終わりました"});
}

TEST_F(KeySending, AMelodyThatStartsWithARestIsSentFromItsFirstNote) {
    prepareQuarterAndEighth();
    desktop.front = kSequencer;
    ws().keySending.keyTiming = "0";
    // Puts a quarter rest in place of the first note. It types no note of its own but moves the
    // position to tick 480, where the eighth starts.
    melody().setRow(1, MelodyRow::enteredRest(4));
    sendKeys();
    EXPECT_EQ(keyNames(desktop.keysTo(kSequencer)), "L L 1 : 4 8 0 R R 6 2 R 2 4 0 L L 2 4 0 R D");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"キー送信が終わりました"});
}

// A blank pitch in row 1 is refused even though row 2 still holds 62, whereas a rest in row 1
// followed by a note is sent. The key timing must consist of ASCII digits alone, so a sign, a unit
// or full-width digits fail.
TEST_F(KeySending, RefusesBeforeTouchingAnyWindow) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"empty list", [this] { melody().clear(); }, "データが入力されていません"},
        {"start row only", [this] { melody().replaceAll({MelodyRow::startRow()}); },
         "音階が入っていません"},
        {"no pitch in row 1", [this] { melody().setField(1, Field::NoteNumber, ""); },
         "音階が入っていません"},
        {"rests only",
         [this] {
             melody().replaceAll(
                 {MelodyRow::startRow(), MelodyRow::enteredRest(4), MelodyRow::enteredRest(2)});
         },
         "音階が入っていません"},
        {"full-width digits", [this] { ws().keySending.keyTiming = "１００"; },
         "キー送信タイミングに数字以外の文字が入っていませんか？"},
        {"letters after digits", [this] { ws().keySending.keyTiming = "100ms"; },
         "キー送信タイミングに数字以外の文字が入っていませんか？"},
        {"signed", [this] { ws().keySending.keyTiming = "+100"; },
         "キー送信タイミングに数字以外の文字が入っていませんか？"},
        {"empty key timing", [this] { ws().keySending.keyTiming = ""; },
         "キー送信タイミングに数字以外の文字が入っていませんか？"},
        {"no search made", [this] { ws().keyTarget.window = kNoWindow; },
         "送信先のウィンドウがありません\nハンドル取得で探してください"},
        {"target closed", [this] { desktop.closed.insert(kSequencer); },
         "送信先のウィンドウが閉じられています\nハンドル取得で探し直してください"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        desktop.broughtToFront.clear();
        desktop.closed.clear();
        ws().keySending.keyTiming = "100";
        // Rebuilds the melody and the target that the previous case changed; arrange has to come
        // after it, or its change would be overwritten.
        prepareQuarterAndEighth();
        c.arrange();
        sendKeys();
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(desktop.sent.empty());
        EXPECT_TRUE(desktop.broughtToFront.empty());
        EXPECT_TRUE(own.calls.empty());
    }
}

// These values pass the first checks and fail on conversion, still before the window is brought
// forward. 99999999999 is all digits but above 2147483647, the largest 32-bit int, so it gives an
// error dialog and not the message about non-digits.
TEST_F(KeySending, AFieldThatIsNotANumberStopsBeforeAnyKey) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* error;
    } cases[] = {
        {"start bar", [this] { ws().keySending.startBar = "1小節"; },
         "開始小節数「1小節」は整数ではありません"},
        {"length of row 2", [this] { melody().setField(2, Field::Length, ""); },
         "2行目の音符長が空です"},
        {"note of row 2", [this] { melody().setField(2, Field::NoteNumber, "D4"); },
         "2行目のnote「D4」は整数ではありません"},
        {"key timing beyond 32 bits", [this] { ws().keySending.keyTiming = "99999999999"; },
         "「99999999999」は整数ではありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // The first case leaves "1小節" here, which would stop the later ones with the wrong
        // message.
        ws().keySending.startBar = "1";
        ws().keySending.keyTiming = "100";
        prepareQuarterAndEighth();
        c.arrange();
        sendKeys();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
        EXPECT_EQ(dialogs.shown[0].text, c.error);
        EXPECT_TRUE(desktop.sent.empty());
        EXPECT_TRUE(desktop.broughtToFront.empty());
        EXPECT_TRUE(own.calls.empty());
    }
}

TEST_F(KeySending, AnotherWindowInFrontStopsBeforeTheNextKey) {
    prepareQuarterAndEighth();
    desktop.afterKey = [&](std::size_t keysSent) {
        // The front window is checked anew before each key, so the sixth is not typed at all and
        // kOther receives none.
        if (keysSent == 5) {
            desktop.front = kOther;  // the user clicked another window
        }
    };
    sendKeys();
    EXPECT_EQ(desktop.keysTo(kSequencer).size(), 5u);
    EXPECT_TRUE(desktop.keysTo(kOther).empty());
    EXPECT_EQ(own.calls, (std::vector<std::string>{"minimise", "restore"}));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"キー送信が途中で中断されました"});
}

TEST_F(KeySending, ATargetThatNeverComesToTheFrontIsGivenUpAfterTheWaitLimit) {
    prepareQuarterAndEighth();
    // Here the window never comes forward. The waits between polls must add up to exactly
    // kFrontWaitLimit, and the own window is not minimised, as that happens only once the target
    // is in front.
    desktop.pollsUntilInFront = -1;
    sendKeys();
    EXPECT_EQ(desktop.waited(), kFrontWaitLimit);
    EXPECT_TRUE(desktop.sent.empty());
    EXPECT_TRUE(own.calls.empty());
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"送信先のウィンドウを前面にできませんでした"});
}

TEST_F(KeySending, AfterTwoMatchesTheLastOneFoundReceivesTheKeys) {
    enterNotes({4});
    // Adds a second match behind kSequencer in the list. The search reports two but keeps the
    // last, and sending is still allowed: one quarter note makes 7 + 13 = 20 keys.
    desktop.windows.push_back({kOther, "second Cherry window"});
    findWindow();
    EXPECT_EQ(ws().view.searchResult, "2つ以上起動しています");
    sendKeys();
    EXPECT_EQ(desktop.keysTo(kOther).size(), 20u);
    EXPECT_TRUE(desktop.keysTo(kSequencer).empty());
}

TEST_F(KeySending, AFailingKeyStillBringsTheWindowBack) {
    prepareQuarterAndEighth();
    // The keys recorded are L L 1, and the next in the sequence is the colon that the message
    // names. The failure must still restore the window and clear the sending flag.
    desktop.failAtKey = 3;
    own.onEvents = [&] { EXPECT_TRUE(ws().keyTarget.sending); };
    sendKeys();
    EXPECT_EQ(desktop.sent.size(), 3u);
    EXPECT_EQ(own.calls, (std::vector<std::string>{"minimise", "restore"}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "キーボード配列に送信するキーがありません（colon）");
    EXPECT_FALSE(ws().keyTarget.sending);
}

TEST_F(KeySending, WithoutTheWindowSystemSearchAndSendSayWhyAndTouchNothing) {
    prepareQuarterAndEighth();
    desktop.connectFailure = WindowSystemError{WindowSystemError::Cause::NoDisplay, ""};
    const std::string noDisplay = "X サーバーに接続できません（DISPLAY を確かめてください）";
    // The send comes first because the search drops the target, and a send without a target is
    // refused for that reason.
    sendKeys();
    findWindow();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{noDisplay, noDisplay}));
    for (const auto& shown : dialogs.shown) {
        EXPECT_EQ(shown.kind, ScriptedDialogs::Shown::Kind::Error);
    }
    EXPECT_EQ(ws().keyTarget.window, kNoWindow) << "the search forgets the old target first";
    EXPECT_TRUE(desktop.sent.empty());
    EXPECT_TRUE(desktop.broughtToFront.empty());
    EXPECT_TRUE(own.calls.empty());
}

TEST(WindowSystemErrorMessage, SaysWhatTheWindowSystemCouldNotDo) {
    using Cause = WindowSystemError::Cause;
    const std::pair<WindowSystemError, std::string> cases[] = {
        {{Cause::NoDisplay, ""}, "X サーバーに接続できません（DISPLAY を確かめてください）"},
        {{Cause::NoKeyInjection, ""}, "X サーバーに XTEST 拡張がないため、キーを送信できません"},
        {{Cause::KeyMissing, "VK 186"}, "キーボード配列に送信するキーがありません（VK 186）"},
        {{Cause::NoShiftKey, ""}, "キーボード配列に Shift キーがありません"},
        {{Cause::KeyNotTypeable, "colon"},
         "キーボード配列で修飾キーなしにもShiftでも打てないキーです（colon）"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(windowSystemErrorMessage(error), text);
    }
}

// A click is played by calling sendKeys from the events that the outer send runs, once while it
// waits with no key sent and once after five keys. The inner call must add no key and no dialog
// and leave the outer run going, so 33 keys come out once.
TEST_F(KeySending, AClickWhileSendingIsIgnored) {
    struct Case {
        const char* name;
        int pollsUntilInFront;
        std::size_t clickAfterKeys;
    } cases[] = {{"while waiting for the front", 3, 0}, {"while typing", 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sequencer may still be in front after the previous run; the second send would then
        // not bring it forward, and broughtToFront would stay empty.
        desktop.front = kOwn;
        desktop.sent.clear();
        desktop.broughtToFront.clear();
        own.calls.clear();
        dialogs.clear();
        prepareQuarterAndEighth();
        desktop.pollsUntilInFront = c.pollsUntilInFront;
        bool clicked = false;
        own.onEvents = [&] {
            if (!clicked && desktop.sent.size() == c.clickAfterKeys) {
                // Set before the call, so that events run by the inner send could not click again
                // and nest further.
                clicked = true;
                sendKeys();
            }
        };
        sendKeys();
        EXPECT_TRUE(clicked);
        EXPECT_EQ(desktop.sent.size(), 33u);
        EXPECT_EQ(desktop.broughtToFront.size(), 1u);
        EXPECT_EQ(own.calls, (std::vector<std::string>{"minimise", "restore"}));
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"キー送信が終わりました"});
        EXPECT_FALSE(ws().keyTarget.sending);
    }
}

}  // namespace
}  // namespace kavrel::testing
