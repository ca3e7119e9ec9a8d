// "MIDI保存": the melody in the list as TITLE.mid or TITLE-PHRASENAME.mid in the file path.
#include <filesystem>

#include "FormFixture.h"
#include "MidiCsv.h"
#include "TempFolder.h"
#include "output/MidiFileCommand.h"

namespace kavrel::testing {
namespace {

class MidiSave : public FormFixture {
  protected:
    void SetUp() override {
        ws().work.settings.filePath = temp.prefix();
        ws().work.settings.title = "曲";
        enterNotes({4, 2});
    }
    TempFolder temp;
    // Initialised from temp, so temp must be declared before it.
    const std::filesystem::path& folder = temp.path();
};

// An empty phrase name drops the hyphen as well, so the title alone names the file.
TEST_F(MidiSave, WritesTheMelodyNamedByTitleAndPhrase) {
    struct Case {
        const char* phraseName;
        const char* file;
    } cases[] = {{"", "曲.mid"}, {"サビ", "曲-サビ.mid"}};
    for (const Case& c : cases) {
        dialogs.clear();
        ws().phrase.name = c.phraseName;
        form.saveMidiFile();
        const auto path = folder / c.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << c.file;
        EXPECT_EQ(dialogs.texts(),
                  (std::vector<std::string>{"MIDIファイルを保存しました\n" + path.string()}));
        // The header chunk of a MIDI file takes 14 bytes, so a larger file holds track data too.
        EXPECT_GT(std::filesystem::file_size(path), 14u);
    }
}

TEST_F(MidiSave, ARestEnteredByKeyLetsItsTimePassWithoutANote) {
    melody().clear();
    ws().view.mode = ws().view.page = kMelodyPage;
    ws().view.focus = Focus::MelodyList;
    ws().work.settings.quarterNoteMs = "500";
    form.keyPress(u'w');
    form.keyPress(u'y');  // a sixteenth rest, selected: → makes it a quarter
    for (int i = 0; i < 3; ++i) {
        form.keyDown(kVkRight, 0);
    }
    form.keyPress(u'e');
    // The first note is row 1 and the rest row 2, which makes the eighth row 3.
    melody().setField(3, Field::NoteNumber, "62");
    form.saveMidiFile();
    const std::string events = midicsv((folder / "曲.mid").string());
    // At 480 ticks per quarter, note 60 ends at 480, the rest moves the time on to 960, and the
    // eighth lasts 240 ticks until 1200. The rest writes no event of its own.
    EXPECT_NE(events.find("2, 0, Note_on_c, 0, 60, 100\n"
                          "2, 480, Note_off_c, 0, 60, 0\n"
                          "2, 960, Note_on_c, 0, 62, 100\n"
                          "2, 1200, Note_off_c, 0, 62, 0\n"
                          "2, 1200, End_track\n"),
              std::string::npos)
        << events;
}

// The messages count characters from 1, so the slash in "a/b" and the colon in "A:B" are both the
// second.
TEST_F(MidiSave, RefusesWithoutNotesOrAUsableName) {
    struct Case {
        // With 1 the list gets a single row and no notes; any other value enters two notes, which
        // with the start row make the 3 written here.
        int rows;
        const char* title;
        const char* phraseName;
        std::string message;
    } cases[] = {
        {1, "曲", "", "音符がありません(MIDI保存)"},
        {3, "", "", "タイトルを入れてください"},
        {3, "a/b", "",
         "タイトルの2文字目に、ファイル名に使えない(使わない方がいい)文字が使われています\n"
         "タイトルを修正してください"},
        {3, "曲", "A:B",
         "フレーズ名の2文字目に、ファイル名に使えない(使わない方がいい)文字が使われています\n"
         "フレーズ名を修正してください"},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        if (c.rows == 1) {
            melody().replaceAll({MelodyRow{}});
        } else {
            enterNotes({4, 2});
        }
        ws().work.settings.title = c.title;
        ws().phrase.name = c.phraseName;
        form.saveMidiFile();
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{c.message}));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

TEST_F(MidiSave, ANoteTheFormatCannotHoldIsRefusedNamingTheRowAndNothingIsWritten) {
    // 130 is above 127, the highest MIDI note. The check has to come before the file is created,
    // since the folder must stay empty.
    melody().setField(2, Field::NoteNumber, "130");
    form.saveMidiFile();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "2行目のノート番号「130」はMIDIの音(0から127)ではありません");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(MidiSave, AFailedWriteNamesTheFileAndWritesNothing) {
    // This folder does not exist, so the write fails; the trailing slash keeps "missing" a folder
    // and not the start of the file name.
    ws().work.settings.filePath = (folder / "missing").string() + "/";
    form.saveMidiFile();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
    EXPECT_NE(dialogs.shown[0].text.find("曲.mid"), std::string::npos) << dialogs.shown[0].text;
}

}  // namespace
}  // namespace kavrel::testing
