/*
 * Takes the form through creation, choices made while it runs, the question before closing and
 * destruction, and checks what passes between its state and the settings. create reads a store
 * into ws() and returns the window position if there is one; destroy writes the position and the
 * kept values back. Output and soundfont choices are written at once instead, and close the MIDI
 * port when they change. The store is kept in memory, so a test fills keys before create and reads
 * them after destroy.
 */
#include <algorithm>

#include "FormFixture.h"
#include "ManualClock.h"
#include "MemorySettings.h"
#include "RecordingMidiOutput.h"

namespace kavrel::testing {
namespace {

class Lifecycle : public FormFixture {
  protected:
    // Starts empty and without `present`, which is how a first start looks: create then returns no
    // position.
    MemorySettings settings;
};

TEST_F(Lifecycle, FirstStartWithoutSettingsCentresAndWritesThePositionAndAudition) {
    EXPECT_FALSE(form.create(settings).has_value());
    EXPECT_EQ(ws().work.settings.filePath, "");
    EXPECT_EQ(ws().keySending.keyTiming, "100");
    EXPECT_TRUE(ws().view.audition) << "音で確認 is on by default";
    form.destroy(settings, {40, 30});
    // The whole map is compared, so an extra key fails too. With an empty file path, neither
    // Keytiming nor SaveFilePath may appear. The position is given as top, then left.
    EXPECT_EQ(settings.keys, (decltype(settings.keys){{{"position", "Top"}, "40"},
                                                      {{"position", "Left"}, "30"},
                                                      {{"setting", "Audition"}, "1"},
                                                      {{"setting", "SnapToOnsets"}, "1"},
                                                      {{"setting", "SuggestLowestNote"}, "48"},
                                                      {{"setting", "SuggestHighestNote"}, "84"},
                                                      {{"setting", "SuggestRangeChosen"}, "0"}}));
}

// A range the user chose is kept, and one saved before the choice was marked unless it is the
// default; a broken range, or one not chosen, reads as C3–C6.
TEST_F(Lifecycle, TheSuggestedPitchesRangeIsKeptAndABrokenOneReadsAsC3ToC6) {
    // A null pointer means the key is absent. The ends stand or fall together: "50" with no
    // highest reads as 48 and 84, as do the reversed "80", "50" and the out-of-range "-1" and
    // "128", while equal ends such as 60 and 60 are valid. The pair 55, 79 is kept with no mark or
    // with "1", but dropped with "0".
    struct Case {
        const char* lowest;
        const char* highest;
        int readLowest;
        int readHighest;
        const char* chosen = nullptr;
    } cases[] = {{"55", "79", 55, 79},      {"60", "60", 60, 60},       {"80", "50", 48, 84},
                 {"-1", "70", 48, 84},      {"40", "128", 48, 84},      {"x", "70", 48, 84},
                 {"50", nullptr, 48, 84},   {nullptr, nullptr, 48, 84}, {"48", "84", 48, 84},
                 {"55", "79", 48, 84, "0"}, {"55", "79", 55, 79, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lowest ? c.lowest : "-") + " " + (c.highest ? c.highest : "-") +
                     " " + (c.chosen ? c.chosen : "-"));
        // A new store for each case, so that keys written by the previous destroy cannot fill in
        // for absent ones.
        MemorySettings store;
        store.present = true;
        for (const auto& [key, value] :
             {std::pair{"SuggestLowestNote", c.lowest}, std::pair{"SuggestHighestNote", c.highest},
              std::pair{"SuggestRangeChosen", c.chosen}}) {
            if (value) {
                store.keys[{"setting", key}] = value;
            }
        }
        form.create(store);
        EXPECT_EQ(ws().view.lowestSuggestedNote, c.readLowest);
        EXPECT_EQ(ws().view.highestSuggestedNote, c.readHighest);
        // Moves only the upper end, for example 79 to 81, yet destroy must write both: the lower
        // one as read, the upper one as changed.
        form.setHighestSuggestedNote(c.readHighest + 2);
        form.destroy(store, {});
        EXPECT_EQ(store.keys[std::make_pair("setting", "SuggestLowestNote")],
                  std::to_string(c.readLowest));
        EXPECT_EQ(store.keys[std::make_pair("setting", "SuggestHighestNote")],
                  std::to_string(c.readHighest + 2));
    }
}

TEST_F(Lifecycle, TheCheckBoxesAreKeptInTheSettings) {
    // The pointer to member lets both check boxes go through the same cases, each with its own
    // key.
    struct Box {
        const char* key;
        bool Presentation::*value;
    } boxes[] = {{"Audition", &Presentation::audition},
                 {"SnapToOnsets", &Presentation::snapToOnsets}};
    // Only "0" switches a box off. Unknown text such as "yes" and a missing key both read as on.
    struct Case {
        const char* stored;
        bool read;
    } cases[] = {{"0", false}, {"1", true}, {"yes", true}, {nullptr, true}};
    for (const Box& box : boxes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(box.key);
            MemorySettings store;
            store.present = true;
            if (c.stored) {
                store.keys[{"setting", box.key}] = c.stored;
            }
            form.create(store);
            EXPECT_EQ(ws().view.*box.value, c.read) << (c.stored ? c.stored : "missing");
            // Flipped before destroy, so that the text written must come from the box and not from
            // what was stored: "yes" reads as on, is switched off and is saved as "0".
            ws().view.*box.value = !c.read;
            form.destroy(store, {});
            EXPECT_EQ(store.keys[std::make_pair("setting", box.key)], c.read ? "0" : "1");
        }
    }
}

TEST_F(Lifecycle, StoredValuesComeBackAndBrokenOnesReadAsDefaults) {
    struct Case {
        const char* top;
        const char* keyTiming;
        int expectedTop;
        const char* expectedKeyTiming;
    } cases[] = {{"120", "250", 120, "250"}, {"x", "fast", 0, "100"}, {nullptr, nullptr, 0, "100"}};
    for (const Case& c : cases) {
        MemorySettings store;
        store.present = true;
        // Top and key timing are absent together in the last case, so one test covers both.
        if (c.top) {
            store.keys[{"position", "Top"}] = c.top;
            store.keys[{"setting", "Keytiming"}] = c.keyTiming;
        }
        store.keys[{"setting", "SaveFilePath"}] = "/home/u/曲/";
        auto position = form.create(store);
        // A present store yields a position even if its keys are broken or missing; the
        // coordinates then read as 0. Left is never stored here, so it is 0 in each case.
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(position->top, c.expectedTop);
        EXPECT_EQ(position->left, 0);
        EXPECT_EQ(ws().keySending.keyTiming, c.expectedKeyTiming);
        EXPECT_EQ(ws().work.settings.filePath, "/home/u/曲/");
    }
}

TEST_F(Lifecycle, CreationPreparesTheBarRollHeaderAndSharedState) {
    form.create(settings);
    // Each bar takes four cells, and its number is split into two digits over neighbouring ones.
    // Bar n starts its number at cell 4(n - 1) + 1: bar 2 at 5, bar 40 at 157. Cell 160, after the
    // last number, stays empty.
    const auto& header = ws().view.barRoll.header;
    EXPECT_EQ(header[0], "4");
    EXPECT_EQ(header[1] + header[2], "01");
    EXPECT_EQ(header[3] + header[4], "");
    EXPECT_EQ(header[5] + header[6], "02");
    EXPECT_EQ(header[157] + header[158], "40");
    EXPECT_EQ(header[160], "");
    // -1 stands for none, here and for the copy source, where 0 would already be a row.
    EXPECT_EQ(ws().view.previousPage, -1);
    EXPECT_EQ(ws().list.copySourceRow, -1);
    EXPECT_EQ(ws().view.page, kTempoPage);
}

TEST_F(Lifecycle, FilePathAndKeyTimingAreWrittenOnlyWithAFilePath) {
    settings.present = true;
    settings.keys[{"setting", "Keytiming"}] = "300";
    form.create(settings);
    // Changed while the file path is empty, so destroy must leave the stored "300" alone.
    ws().keySending.keyTiming = "150";
    form.destroy(settings, {1, 2});
    EXPECT_EQ(settings.keys[std::make_pair("setting", "Keytiming")], "300");
    // count rather than operator[], which would insert the very key whose absence is checked.
    EXPECT_EQ(settings.keys.count({"setting", "SaveFilePath"}), 0u);

    // The same timing is written once a path exists, by a second destroy on the same form.
    ws().work.settings.filePath = "/tmp/";
    form.destroy(settings, {1, 2});
    EXPECT_EQ(settings.keys[std::make_pair("setting", "Keytiming")], "150");
    EXPECT_EQ(settings.keys[std::make_pair("setting", "SaveFilePath")], "/tmp/");
}

TEST_F(Lifecycle, ABadKeyTimingIsReportedAndOnlyItIsLost) {
    ws().work.settings.filePath = "/tmp/";
    // The middle character is the letter O, not a zero, so the text is not an integer.
    ws().keySending.keyTiming = "1O0";
    form.destroy(settings, {5, 6});
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"「1O0」は整数ではありません"}));
    // The failed conversion must not cut the writing short: position and path still arrive, and
    // only the timing key is missing.
    EXPECT_EQ(settings.keys[std::make_pair("position", "Top")], "5");
    EXPECT_EQ(settings.keys[std::make_pair("setting", "SaveFilePath")], "/tmp/");
    EXPECT_EQ(settings.keys.count({"setting", "Keytiming"}), 0u);
}

TEST_F(Lifecycle, TheOutputChoiceIsReadAtCreationAndWrittenAtOnceWhenChosen) {
    // Declared before the output, which is constructed with it.
    ManualClock clock;
    RecordingMidiOutput output(clock);
    output.offered = {"KavrelTestIn:in", "Midi Through:Midi Through Port-0"};
    ws().output.port.setOutput(&output);
    // Stored before create, which hands the choice on to the output.
    settings.keys[{"setting", "MidiOutput"}] = "Midi Through:Midi Through Port-0";
    form.create(settings);
    EXPECT_EQ(output.chosen(), "Midi Through:Midi Through Port-0");

    // An open port is needed to tell the two choices below apart: repeating the current one keeps
    // it open, a different one closes it.
    form.playTestNote();  // the port opens and stays open
    ASSERT_TRUE(ws().output.port.isOpen());
    form.chooseOutput(settings, "Midi Through:Midi Through Port-0");
    EXPECT_TRUE(ws().output.port.isOpen()) << "the same choice leaves the port alone";
    EXPECT_EQ(settings.keys[std::make_pair("setting", "MidiOutput")],
              "Midi Through:Midi Through Port-0");

    form.chooseOutput(settings, "KavrelTestIn:in");
    EXPECT_EQ(settings.keys[std::make_pair("setting", "MidiOutput")], "KavrelTestIn:in")
        << "written before the window closes";
    EXPECT_EQ(output.chosen(), "KavrelTestIn:in");
    EXPECT_FALSE(ws().output.port.isOpen()) << "the next command opens the new choice";
    form.destroy(settings, {});
    EXPECT_EQ(settings.keys[std::make_pair("setting", "MidiOutput")], "KavrelTestIn:in");
}

// A soundfont chosen in the window is kept at once and reaches the output only once its port
// has closed: the synthesizer must not swap its instruments under a sounding note.
TEST_F(Lifecycle, TheSoundFontChoiceIsKeptAndLoadsAfterTheClose) {
    ManualClock clock;
    RecordingMidiOutput output(clock);
    // Makes this soundfont the current one before the form sees the output, so that choosing it
    // again below counts as no change.
    output.chooseSoundFont("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ws().output.port.setOutput(&output);
    form.create(settings);
    form.playTestNote();
    ASSERT_TRUE(ws().output.port.isOpen());
    // Forgets the calls made by opening and the test note, leaving only those caused by the
    // choices.
    output.clear();

    form.chooseSoundFont(settings, "/usr/share/sounds/sf2/TimGM6mb.sf2");
    EXPECT_TRUE(ws().output.port.isOpen()) << "the same soundfont leaves the port alone";
    form.chooseSoundFont(settings, "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    EXPECT_EQ(settings.keys[std::make_pair("setting", "SoundFont")],
              "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    EXPECT_FALSE(ws().output.port.isOpen());
    const std::vector<std::string> calls = output.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "soundFont /usr/share/sounds/sf2/FluidR3_GM.sf2");
    // The soundfont call is last, so a close must come at an earlier index. If there were none,
    // find would give the end, whose distance equals the size, and the check below would fail as
    // well.
    const auto close = std::find(calls.begin(), calls.end(), "close");
    EXPECT_LT(close - calls.begin(), static_cast<long>(calls.size()) - 1)
        << "closed before the soundfont changes";
    // The notice shows the file name without its folder and ending.
    EXPECT_EQ(ws().view.status.notice, "音色: FluidR3_GM（次の音から）");
}

TEST_F(Lifecycle, CloseAsksOnlyWithUnsavedWork) {
    struct Case {
        // Either flag alone is enough to ask, and then the answer decides. With neither set the
        // window closes unasked, whatever the answer column says.
        bool changed, unsaved, answer, closes, asked;
    } cases[] = {
        {false, false, false, true, false},
        {true, false, false, false, true},
        {false, true, false, false, true},
        {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        ws().changed = c.changed;
        ws().file.unsaved = c.unsaved;
        // An answer is queued only where a question is expected, so none is left over for a later
        // case.
        if (c.asked) {
            dialogs.answer({c.answer});
        }
        EXPECT_EQ(form.closeQuery(), c.closes);
        EXPECT_EQ(dialogs.shown.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(dialogs.shown[0].text,
                      "終了しますか？\nフレーズが変更されているか、ファイルに未保存です");
            // The default is No, unlike the question for new work, so confirming by habit keeps
            // the window open.
            EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);
        }
        // Asking must not clear the flag, even when the answer is yes.
        EXPECT_EQ(ws().changed, c.changed);
    }
}

TEST_F(Lifecycle, VersionNamesTheProgram) {
    form.showVersion();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks the beginning of the text
    // and leaves the rest open.
    EXPECT_EQ(dialogs.shown[0].text.rfind("Kavrel v0.10", 0), 0u);
}

}  // namespace
}  // namespace kavrel::testing
