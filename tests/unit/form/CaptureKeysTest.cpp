// The editing keys while a melody is being tapped: taps only, no lengths or pitches yet.
#include <array>
#include <functional>

#include "FormFixture.h"

namespace kavrel::testing {
namespace {

using Rows = std::vector<MelodyRow>;

// The lists a capture goes through: none yet, the first tap, and three taps with the first note
// row selected.
enum Capture { kNoTap, kOneTap, kThreeTaps, kCaptures };
const char* const kCaptureNames[kCaptures] = {"no tap", "one tap", "three taps"};

// A form on the Melody page with a tempo tapped before (for note entry), "音で確認" on, and
// `taps` made.
void capture(MainForm& form, ScriptedDialogs& dialogs, Capture taps) {
    Workspace& ws = form.workspace();
    ws.view.mode = ws.view.page = ws.view.currentPage = kMelodyPage;
    ws.work.settings.quarterNoteMs = "500";
    ws.view.audition = true;
    ws.view.focus = Focus::MelodyList;
    if (taps == kOneTap) {
        tapCtrlAt(form, {1000});
    } else if (taps == kThreeTaps) {
        tapCtrlAt(form, {1000, 1500, 2000});
    }
    ws.view.selectedRow = taps == kThreeTaps ? 1 : ws.melody.lastRow();
    dialogs.clear();
}

using CaptureKeys = FormFixture;

Rows unchanged(Rows rows) {
    return rows;
}

// Note entry starts the list afresh over an unanalysed capture, keeps a lone start row.
std::function<Rows(Rows)> entersNote(int length) {
    return [length](Rows rows) {
        Rows kept = rows.size() == 1 ? rows : Rows{MelodyRow::startRow()};
        kept.push_back(MelodyRow::enteredNote(length));
        return kept;
    };
}

// Delete takes the selected tap out; the next note's interval spans both.
Rows deletesRowOne(Rows rows) {
    if (rows.size() == 3) {
        rows.erase(rows.begin() + 1);
        rows[1][Field::Interval] = "1000";
    }
    return rows;
}

TEST_F(CaptureKeys, NoKeyShowsABoxAndEachDoesWhatItMeansOrSaysAnalyseFirst) {
    const auto key = [](int vk) { return [vk](MainForm& f) { f.keyDown(vk, 5000); }; };
    const auto chr = [](char16_t ch) { return [ch](MainForm& f) { f.keyPress(ch); }; };
    // Where the hint shows: never, from the first tap on, or on a tapped note row only (with one
    // tap the start row is selected, where these keys do nothing).
    constexpr std::array<bool, kCaptures> kNever{false, false, false};
    constexpr std::array<bool, kCaptures> kAfterATap{false, true, true};
    constexpr std::array<bool, kCaptures> kOnANoteRow{false, false, true};
    struct Case {
        const char* name;
        std::function<void(MainForm&)> press;
        Focus focus;
        std::array<bool, kCaptures> hint;
        std::function<Rows(Rows)> after = unchanged;
        std::array<const char*, kCaptures> box = {};  // before the first tap only
    };
    const Case cases[] = {
        {"→", key(kVkRight), Focus::MelodyList, kOnANoteRow},
        {"←", key(kVkLeft), Focus::MelodyList, kOnANoteRow},
        {"F7", key(kVkF7), Focus::MelodyList, kOnANoteRow},
        {"F8", key(kVkF8), Focus::MelodyList, kOnANoteRow},
        {"F5", key(kVkF5), Focus::MelodyList, kOnANoteRow},
        {"F10", key(kVkF10), Focus::MelodyList, kAfterATap},
        {"F12", key(kVkF12), Focus::MelodyList, kAfterATap},
        {"Delete", key(kVkDelete), Focus::MelodyList, kNever, deletesRowOne},
        {"[", chr(u'['), Focus::MelodyList, kNever},
        {"]", chr(u']'), Focus::MelodyList, kOnANoteRow},
        {"l", chr(u'l'), Focus::MelodyList, kAfterATap},
        {"f", chr(u'f'), Focus::MelodyList, kAfterATap},
        {"t",
         chr(u't'),
         Focus::MelodyList,
         kAfterATap,
         unchanged,
         {"コピー元が指定されていません\n先にFでコピー元を選んでください", nullptr, nullptr}},
        {"i", chr(u'i'), Focus::MelodyList, kAfterATap},
        {"k", chr(u'k'), Focus::MelodyList, kNever},
        {"q", chr(u'q'), Focus::MelodyList, kNever, entersNote(8)},
        {"w", chr(u'w'), Focus::MelodyList, kNever, entersNote(4)},
        {"e", chr(u'e'), Focus::MelodyList, kNever, entersNote(2)},
        {"r", chr(u'r'), Focus::MelodyList, kNever, entersNote(1)},
        {"半音上げる",
         [](MainForm& f) { f.transpose(+1); },
         Focus::MelodyList,
         kAfterATap,
         unchanged,
         {"音符がありません(TransPort)", nullptr, nullptr}},
        {"半音下げる",
         [](MainForm& f) { f.transpose(-1); },
         Focus::MelodyList,
         kAfterATap,
         unchanged,
         {"音符がありません(TransPort)", nullptr, nullptr}},
        {"試聴",
         [](MainForm& f) { f.previewToEnd(10); },
         Focus::MelodyList,
         kAfterATap,
         unchanged,
         {"分解能が空です", nullptr, nullptr}},
        {"マークまで試聴",
         [](MainForm& f) { f.previewToMark(10); },
         Focus::MelodyList,
         kAfterATap,
         unchanged,
         {"分解能が空です", nullptr, nullptr}},
        {"bar roll z",
         chr(u'z'),
         Focus::BarRoll,
         kAfterATap,
         unchanged,
         {"音符がありません(Z)", nullptr, nullptr}},
        {"bar roll x",
         chr(u'x'),
         Focus::BarRoll,
         kAfterATap,
         unchanged,
         {"音符がありません(X)", nullptr, nullptr}},
        {"bar roll d",
         chr(u'd'),
         Focus::BarRoll,
         kAfterATap,
         unchanged,
         {"音符がありません", nullptr, nullptr}},
        {"bar roll i",
         chr(u'i'),
         Focus::BarRoll,
         kAfterATap,
         unchanged,
         {"音符がありません(I)", nullptr, nullptr}},
        {"bar roll l",
         chr(u'l'),
         Focus::BarRoll,
         kAfterATap,
         unchanged,
         {"音符がありません(L)", nullptr, nullptr}},
        {"bar roll a",
         chr(u'a'),
         Focus::BarRoll,
         kAfterATap,
         unchanged,
         {"音符が全くない場合は、追加できません", nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        for (const Capture taps : {kNoTap, kOneTap, kThreeTaps}) {
            SCOPED_TRACE(std::string(c.name) + " after " + kCaptureNames[taps]);
            ScriptedDialogs shown;
            MainForm session(shown);
            capture(session, shown, taps);
            Workspace& state = session.workspace();
            state.view.focus = c.focus;
            const Rows before = state.melody.rows();
            const std::string step = session.undoStepName();
            c.press(session);
            const char* box = c.box[static_cast<std::size_t>(taps)];
            EXPECT_EQ(shown.texts(),
                      box ? std::vector<std::string>{box} : std::vector<std::string>{});
            const bool hint = c.hint[static_cast<std::size_t>(taps)];
            EXPECT_EQ(state.view.status.notice, hint ? "先に解析してください" : "");
            const Rows expected = c.after(before);
            EXPECT_EQ(state.melody.rows(), expected);
            if (hint) {
                EXPECT_EQ(session.undoStepName(), step);  // a refused key makes no step
            }
            // The semitone menu opens only where its items can work.
            EXPECT_EQ(state.view.transposeMenuRequested, std::string(c.name) == "i" && !hint);
        }
    }
}

// The session that showed the English box 84 times: a song looping, the user tapping and
// editing at once. Every tap counts and no box comes up.
TEST_F(CaptureKeys, TapsAndKeysInterleavedKeepEveryTap) {
    capture(form, dialogs, kOneTap);
    uint32_t tick = 1000;
    for (int round = 0; round < 20; ++round) {
        for (int vk : {kVkF8, kVkF7, kVkLeft, kVkRight}) {
            tick += 250;
            tapAt({tick});
            ws().view.selectedRow = melody().lastRow();
            form.keyDown(vk, tick + 10);
        }
    }
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().front();
    ASSERT_EQ(melody().size(), 81);
    EXPECT_EQ(melody().field(80, Field::Interval), "250");
    EXPECT_EQ(ws().view.status.notice, "先に解析してください");
    // The analysis makes the notes, and the hint goes.
    form.analyse();
    EXPECT_EQ(melody().field(80, Field::Length), "1");
    EXPECT_EQ(ws().view.status.notice, "");
}

// A field that is not a number where a key reads it (a phrase file edited by hand) is named by
// its row and field.
TEST_F(CaptureKeys, AFieldThatIsNoNumberIsNamedByItsRowAndField) {
    const struct {
        Field field;
        const char* text;
        int key;
        const char* message;
    } cases[] = {
        {Field::Length, "abc", kVkRight, "2行目の音符長「abc」は整数ではありません"},
        {Field::NoteNumber, "6O", kVkF8, "2行目のnote「6O」は整数ではありません"},
        {Field::Length, "-", kVkLeft, "2行目の音符長「-」は整数ではありません"},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        enterNotes({4, 4});
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
        ws().view.selectedRow = 2;
        melody().setField(2, c.field, c.text);
        form.keyDown(c.key, 1000);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace kavrel::testing
