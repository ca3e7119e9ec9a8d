#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SongFormFixture.h"
#include "TempFolder.h"
#include "phrases/PhraseFile.h"

namespace kavrel::testing {
namespace {

const std::string kSampleFile = std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt";
// ASCII text as UTF-16LE with its byte-order mark.
std::string utf16le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

const std::string kBrokenWork = "ファイルが壊れているかもしれません(#STARTがない)";

// A window's form with a song backend, a saved work and a song in a folder of its own; the
// file path names another folder, where the dialog starts.
class OpenFileTest : public SongFormFixture {
  protected:
    OpenFileTest() {
        ws().work.settings.filePath = "/elsewhere/";
        ws().work.settings.title = "open work";
        writeBytes(work, readBytes(kSampleFile));
        // A WAV's first bytes; the song itself comes from the fake backend by its path.
        writeBytes(song, std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
        songs.addSong(song, kSongRate, 10);
    }

    // The sample work's book, title and tempo.
    void expectSampleOpened() {
        ASSERT_EQ(ws().work.phrases.size(), 1);
        EXPECT_EQ(ws().work.phrases.at(0).name, "intro");
        EXPECT_EQ(ws().work.settings.title, "sample");
        EXPECT_FALSE(form.song().loaded());
    }
    void expectNothingOpened() {
        EXPECT_EQ(ws().work.phrases.size(), 0);
        EXPECT_EQ(ws().work.settings.title, "open work");
        EXPECT_FALSE(form.song().loaded());
    }

    TempFolder folder;
    const std::string work = folder.file("sample-kvrl.txt");
    const std::string song = folder.file("take.wav");
};

TEST_F(OpenFileTest, TheDialogStartsInTheFilePathAndOpensTheWorkChosen) {
    dialogs.chooseFile(work);
    form.openFile();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::FileChoice);
    EXPECT_EQ(dialogs.shown[0].text, "/elsewhere/");
    EXPECT_EQ(dialogs.shown.size(), 1u);
    expectSampleOpened();
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(OpenFileTest, ACancelledDialogOpensNothing) {
    dialogs.chooseFile(std::nullopt);
    form.openFile();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    expectNothingOpened();
}

TEST_F(OpenFileTest, AWorkOverPhrasesNotSavedToAFileIsAskedAbout) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        ws().file.unsaved = true;
        dialogs.clear();
        dialogs.chooseFile(work);
        dialogs.answer({yes});
        form.openFile();
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Shown::Kind::Question);
        EXPECT_EQ(dialogs.shown[1].defaultButton, UserDialogs::Default::No);
        EXPECT_EQ(dialogs.shown[1].text,
                  "ファイルに保存していないフレーズがあります\n"
                  "開くとそれらは失われます。開きますか？");
        if (yes) {
            expectSampleOpened();
        } else {
            expectNothingOpened();
        }
    }
}

TEST_F(OpenFileTest, ASongOverPhrasesNotSavedAsksNothing) {
    ws().file.unsaved = true;
    dialogs.chooseFile(song);
    form.openFile();
    form.tick();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(form.song().loaded());
    EXPECT_EQ(form.song().name(), "take.wav");
}

// What the file holds decides, as `kavrel FILE` and the dialog open it; a name ending in
// "-kvrl.txt" is a work even when its content is not.
TEST_F(OpenFileTest, AFileOpensAsAWorkOrASongByWhatItHolds) {
    const std::string wav("RIFF\x24\0\0\0WAVEfmt ", 16);
    const struct {
        const char* name;
        std::string bytes;  // empty: the sample work
        bool isSong;
        std::vector<std::string> says;
    } cases[] = {
        {"sample-kvrl.txt", "", false, {}},
        {"renamed.txt", "", false, {}},
        {"no suffix", "", false, {}},
        {"LF line ends", "#START\nTITLE\nsample\n#END\n", false, {}},
        {"UTF-8 mark", "\xEF\xBB\xBF#START\r\nTITLE\r\nsample\r\n#END\r\n", false, {}},
        {"UTF-16 mark", utf16le("#START\r\nTITLE\r\nsample\r\n#END\r\n"), false, {}},
        {"damaged-kvrl.txt", "not a work\r\n", false, {kBrokenWork}},
        {"take2.wav", wav, true, {}},
        {"take3", wav, true, {}},
        {"#STAR.txt", "#STAR", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        writeBytes(path, c.bytes.empty() ? readBytes(kSampleFile) : c.bytes);
        if (c.isSong) {
            songs.addSong(path, kSongRate, 10);
        }
        ws().work.settings.title = "open work";
        dialogs.clear();
        form.openPath(path);
        form.tick();
        EXPECT_EQ(dialogs.texts(), c.says);
        EXPECT_EQ(form.song().loaded() && form.song().name() == c.name, c.isSong);
        const bool workOpened = !c.isSong && c.says.empty();
        EXPECT_EQ(ws().work.settings.title, workOpened ? "sample" : "open work");
    }
}

}  // namespace
}  // namespace kavrel::testing
