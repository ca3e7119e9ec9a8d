// The named loops of a song in the window's form: Ctrl+0 keeps A–B, Ctrl+1 to Ctrl+9 choose a
// loop, and every change reaches the settings file at once, under the song's path.
#include <gtest/gtest.h>

#include <string>

#include "MemorySettings.h"
#include "SongFormFixture.h"

namespace kavrel::testing {
namespace {

class SongLoopsTest : public SongFormFixture {
  protected:
    SongLoopsTest() { form.create(settings); }

    std::string kept() { return settings.keys[{"loops", "song.flac"}]; }

    MemorySettings settings;
};

TEST_F(SongLoopsTest, ALoopKeptIsChosenInTheNextRun) {
    openSong();
    form.seekSong(3 * kSongRate);
    form.keyDown(kVkF4, 0);
    form.seekSong(kSongRate);
    form.keyDown(kVkF6, 0);
    form.storeLoopMarker();
    EXPECT_EQ(ws().view.status.notice, "ループ1 0:01.0–0:03.0 を保存しました");
    EXPECT_EQ(kept(), "1\t44100\t132300\t\n");
    form.renameLoopMarker(1, "サビ");
    EXPECT_EQ(kept(), "1\t44100\t132300\tサビ\n");

    // The next run: the loops come from the settings file with the song.
    settings.keys[{"loops", "song.flac"}] = "1\t44100\t132300\tサビ\n4\t220500\t264600\t\n";
    form.openSong("song.flac");  // the same file opened again is a new song: no A, B, loop
    form.tick();
    songs.addSong("other.flac", kSongRate, 30);
    form.openSong("other.flac");
    form.tick();
    EXPECT_FALSE(form.loopMarkers()[0]) << "another song has loops of its own";
    form.openSong("song.flac");
    form.tick();
    form.seekSong(20 * kSongRate);
    form.chooseLoopMarker(4);
    EXPECT_EQ(form.song().loopA(), 5 * kSongRate);
    EXPECT_EQ(form.song().loopB(), 6 * kSongRate);
    EXPECT_TRUE(form.song().loopOn());
    EXPECT_EQ(form.song().position(), 5 * kSongRate) << "back to A";
    EXPECT_EQ(ws().view.status.notice, "ループ4 0:05.0–0:06.0");
    form.chooseLoopMarker(1);
    EXPECT_EQ(form.song().loopA(), kSongRate);
    EXPECT_EQ(ws().view.status.notice, "ループ1「サビ」 0:01.0–0:03.0");

    form.chooseLoopMarker(2);
    EXPECT_EQ(ws().view.status.notice, "ループ2はまだありません（Ctrl+0 で保存）");
    EXPECT_EQ(form.song().loopA(), kSongRate) << "the loop stays";
    form.renameLoopMarker(4, "");
    EXPECT_EQ(kept(), "1\t44100\t132300\tサビ\n") << "an empty name removes the loop";
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(SongLoopsTest, SaysWhatIsMissing) {
    form.chooseLoopMarker(1);
    EXPECT_EQ(ws().view.status.notice, "先に曲を開いてください");
    openSong();
    form.storeLoopMarker();
    EXPECT_EQ(ws().view.status.notice, "先に A と B を決めてください");
    form.keyDown(kVkF4, 0);
    form.keyDown(kVkF6, 0);
    form.storeLoopMarker();
    EXPECT_EQ(ws().view.status.notice, "先に A と B を決めてください") << "A at B is no loop";

    songs.addSong("full.flac", kSongRate, 30);
    for (int n = 1; n <= 9; ++n) {
        settings.keys[{"loops", "full.flac"}] += std::to_string(n) + "\t0\t100\t\n";
    }
    form.openSong("full.flac");
    form.tick();
    form.seekSong(kSongRate);
    form.keyDown(kVkF4, 0);
    form.seekSong(2 * kSongRate);
    form.keyDown(kVkF6, 0);
    form.storeLoopMarker();
    EXPECT_EQ(ws().view.status.notice, "ループは9個までです");
    EXPECT_TRUE(dialogs.texts().empty());
}

}  // namespace
}  // namespace kavrel::testing
