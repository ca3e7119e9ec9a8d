#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "SongFormFixture.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;

class SongFormTest : public SongFormFixture {
  protected:
    // Three notes tapped against the song at 1, 1.5 and 2 s; the song paused at 3 s, the
    // melody analysed at 125 ms a sixteenth.
    void tapAnalysedMelody() {
        openSong();
        playThreeSeconds();
        tapAt({1000, 1500, 2000});
        form.keyDown(kVkF2, 0);
        form.analyse();
        ws().work.settings.resolution = "125";
    }

    // When the first note on went out, by the test's clock.
    std::optional<int64_t> firstNoteOnMs() const {
        for (const auto& sent : midi.sent()) {
            if (sent.message == noteOn(sent.message.data1)) {
                return ManualClock::ms(sent.at);
            }
        }
        return std::nullopt;
    }

    // Previews a tapped melody against the song: how long after the preview starts its first
    // note goes out.
    int64_t firstNoteDelayMs() {
        openSong();
        playThreeSeconds();
        tapAt({1000, 1500, 2000});
        form.analyse();
        ws().work.settings.resolution = "125";
        clock.holdWaits();
        form.previewToEnd(10);
        // The player waits for the first onset, or has sent it and waits for its end.
        const std::optional<int64_t> deadline = clock.nextDeadlineMs();
        if (!firstNoteOnMs() && deadline) {
            clock.advanceToMs(*deadline);
            clock.nextDeadlineMs();
        }
        const std::optional<int64_t> at = firstNoteOnMs();
        return at ? *at - 3000 : -1;
    }
};

TEST_F(SongFormTest, APortOutsideTheSoundOutputWaitsForTheSongToBeHeard) {
    EXPECT_EQ(firstNoteDelayMs(), kStreamLatencyMs);
}

TEST_F(SongFormTest, TheBuiltInSynthesizerIsHeardWithTheSongWithoutWaiting) {
    midi.inSoundOutput = true;
    EXPECT_EQ(firstNoteDelayMs(), 0);
}

struct WakingOutput {
    bool inSoundOutput;               // the built-in synthesizer, or a MIDI port
    std::optional<int> heardAfterMs;  // when the restarted stream is first heard
    int firstNoteAfterMs;             // when the first note goes out
};

class WakingOutputTest : public SongFormTest, public ::testing::WithParamInterface<WakingOutput> {};

// A paused song gives the sound output back after a while. A preview starts it again, and a
// sound server may take a second or two to wake its device: the notes count from the song's
// first sound, so that none goes before it is heard, and no longer than a bound.
TEST_P(WakingOutputTest, APreviewOverARestartedOutputWaitsUntilItIsHeard) {
    const WakingOutput& row = GetParam();
    midi.inSoundOutput = row.inSoundOutput;
    tapAnalysedMelody();
    clock.advanceToMs(3000 + SongSession::kReleaseAfterPauseMs);
    form.tick();
    ASSERT_EQ(sound.stream(), nullptr) << "the paused song gave the output back";

    clock.holdWaits();
    const int64_t start = clock.nowMs();
    form.previewToEnd(10);
    bool heard = false;
    std::optional<int64_t> noteOnMs;
    while (!noteOnMs) {
        const std::optional<int64_t> next = clock.nextDeadlineMs();
        ASSERT_TRUE(next);
        ASSERT_LT(*next, start + 10000) << "the notes never started";
        noteOnMs = firstNoteOnMs();
        if (row.heardAfterMs && !heard && *next >= start + *row.heardAfterMs) {
            playFor(0.05, start + *row.heardAfterMs);
            heard = true;
        }
        clock.advanceToMs(*next);
    }
    EXPECT_NEAR(*noteOnMs - start, row.firstNoteAfterMs, 2);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WakingOutputTest,
                         ::testing::Values(WakingOutput{true, 800, 800},
                                           WakingOutput{false, 800, 800 + kStreamLatencyMs},
                                           WakingOutput{true, std::nullopt,
                                                        PreviewPlayer::kLongestWaitToBeHeardMs}));

// The sound output loads beside the song rather than after its first chunk.
TEST_F(SongFormTest, OpeningASongReadiesTheSoundOutput) {
    EXPECT_EQ(sound.prepared, 0) << "nothing before a song";
    openSong();
    EXPECT_EQ(sound.prepared, 1);
}

TEST_F(SongFormTest, AFileThatCannotBeDecodedSaysWhyAndKeepsTheSongLoaded) {
    form.openSong("broken.mp3");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"この曲は開けません: broken.mp3"});
    EXPECT_FALSE(form.song().loaded());

    openSong();
    const auto loaded = form.song().song();
    form.openSong("broken.mp3");
    form.tick();
    EXPECT_EQ(form.song().song(), loaded) << "the song before stays";
    EXPECT_EQ(form.song().name(), "song.flac");
}

// A FIFO's decoder stuck in its read, say: the next song opens, and neither that nor the
// window's end waits for it.
TEST_F(SongFormTest, ADecodingThatNeverEndsHoldsNeitherTheNextSongNorTheWindow) {
    auto stuck = std::make_shared<DecodingScript>();
    stuck->state = SongDecoding::State::Decoding;
    stuck->progress = 0;
    songs.files["song.wav"] = stuck;
    form.openSong("song.wav");
    form.tick();
    EXPECT_FALSE(form.song().loaded());

    openSong();
    EXPECT_EQ(form.song().name(), "song.flac");
    EXPECT_EQ(stuck->state, SongDecoding::State::Cancelled);
    EXPECT_EQ(stuck->waits, 0);

    stuck->state = SongDecoding::State::Decoding;
    {
        PlayerClock* const sessionClock = &clock;
        SongSession session(dialogs, sessionClock);
        session.useBackends(songs, sound);
        session.open("song.wav");
    }
    EXPECT_EQ(stuck->state, SongDecoding::State::Cancelled);
    EXPECT_EQ(stuck->waits, 0);
    EXPECT_TRUE(dialogs.texts().empty());
}

// A file that ends before its length: the song plays as far as it goes, and the window says so.
TEST_F(SongFormTest, ASongCutShortPlaysAndSaysHowFarItWasRead) {
    songs.files["song.flac"]->notice = "「song.flac」は 0:30.0 までしか読めませんでした";
    openSong();
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"「song.flac」は 0:30.0 までしか読めませんでした"});
    EXPECT_TRUE(form.song().loaded());
}

TEST_F(SongFormTest, DecodingAndOnsetFindingShowTheirProgress) {
    const auto script = songs.files["song.flac"];
    const auto whole = script->song;
    script->state = SongDecoding::State::Decoding;
    script->progress = 0.45;
    script->song = nullptr;
    form.openSong("song.flac");
    EXPECT_EQ(ws().view.songProgress, "曲を読み込み中… 45%");
    EXPECT_FALSE(form.song().loaded());

    script->song = whole;  // the first chunk is in: it plays from here
    form.tick();
    EXPECT_TRUE(form.song().loaded());
    EXPECT_EQ(ws().view.songProgress, "曲を読み込み中… 45%");

    songs.onsets = OnsetCurve{0, 10, {0, 1, 0}};
    script->state = SongDecoding::State::Done;
    form.tick();
    EXPECT_EQ(ws().view.songProgress, "発音を解析中… 0%");
    EXPECT_EQ(form.song().onsets(), nullptr);
    settle();
    EXPECT_EQ(ws().view.songProgress, "");
    ASSERT_NE(form.song().onsets(), nullptr);
}

struct PressWhileLoading {
    int presses;                  // F2 before the first chunk is in
    SongDecoding::State outcome;  // how that decoding ends
    bool playing;                 // once a song can play
};

class SongLoadingTest : public SongFormTest,
                        public ::testing::WithParamInterface<PressWhileLoading> {};

TEST_P(SongLoadingTest, F2BeforeTheFirstChunkPlaysTheSongOnceItCan) {
    const PressWhileLoading& c = GetParam();
    const auto script = songs.files["song.flac"];
    const auto whole = script->song;
    script->state = SongDecoding::State::Decoding;
    script->song = nullptr;
    form.openSong("song.flac");
    for (int i = 0; i < c.presses; ++i) {
        form.keyDown(kVkF2, 0);
    }
    EXPECT_FALSE(form.song().playing()) << "nothing to play yet";
    script->state = c.outcome;
    script->song = whole;
    form.tick();
    if (c.outcome == SongDecoding::State::Failed) {
        script->state = SongDecoding::State::Done;
        form.openSong("song.flac");  // the same file again, once it can be read
        form.tick();
    }
    ASSERT_TRUE(form.song().loaded());
    EXPECT_EQ(form.song().playing(), c.playing);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SongLoadingTest,
    ::testing::Values(PressWhileLoading{0, SongDecoding::State::Decoding, false},
                      PressWhileLoading{1, SongDecoding::State::Decoding, true},
                      // played, then paused again
                      PressWhileLoading{2, SongDecoding::State::Decoding, false},
                      // the request goes with the file that failed
                      PressWhileLoading{1, SongDecoding::State::Failed, false}));

struct TapCase {
    int speedPercent;
    std::vector<uint32_t> tapMs;      // X server times of the key presses
    std::vector<uint32_t> intervals;  // what the list shows, in song time
};

TEST_F(SongFormTest, TapsAgainstAPlayingSongAreStampedInSongTimeAtFullSpeed) {
    const TapCase cases[] = {
        {100, {1000, 1500, 2250}, {500, 750}},
        {50, {1000, 2000, 2500}, {500, 250}},  // half speed: the song's own intervals
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.speedPercent);
        openSong();
        ws().view.mode = ws().view.page = kMelodyPage;
        form.setSongSpeed(c.speedPercent);
        form.keyDown(kVkF2, 0);
        ASSERT_TRUE(form.song().playing());
        playFor(3.0);
        clock.advanceToMs(3000);
        for (uint32_t ms : c.tapMs) {
            tapAt({ms});
        }
        ASSERT_EQ(melody().size(), 3);
        for (std::size_t i = 0; i < c.intervals.size(); ++i) {
            EXPECT_NEAR(toInt(melody().field(static_cast<int>(i) + 1, Field::Interval)),
                        c.intervals[i], 1);
        }
        form.keyDown(kVkF2, 0);
        melody().clear();
    }
}

TEST_F(SongFormTest, TapsWhileTheSongIsPausedKeepTheKeysOwnTimes) {
    openSong();
    ws().view.mode = ws().view.page = kMelodyPage;
    tapAt({70000, 70600});
    EXPECT_EQ(timings(), (std::vector<uint32_t>{70000, 70600}));
}

TEST_F(SongFormTest, AnalysingMovesSongTimedTapsToTheOnsetsAndUndoTakesItBack) {
    // Clear onsets at 0.5 s, 1.0 s and 1.5 s of song time, on a 10 ms curve.
    OnsetCurve curve{0, 10, std::vector<float>(400, 0.1F)};
    for (int ms : {500, 1000, 1500, 2000}) {
        curve.strength[static_cast<std::size_t>(ms / 10)] = 1.0F;
    }
    songs.onsets = curve;
    songs.addSong("song.flac", kSongRate, 30, 0.1F);
    openSong();
    settle();
    ASSERT_NE(form.song().onsets(), nullptr);
    // Each tap 20–30 ms off an onset.
    tapAgainstSong({525, 980, 1530, 1975});
    ASSERT_EQ(timings(), (std::vector<uint32_t>{525, 980, 1530, 1975}));

    for (const bool snap : {false, true}) {
        SCOPED_TRACE(snap);
        form.setSnapToOnsets(snap);
        form.analyse();
        // Onto the attack, which rises within the curve's 10 ms step before each onset.
        const std::vector<uint32_t> expected = snap ? std::vector<uint32_t>{500, 1000, 1500, 2000}
                                                    : std::vector<uint32_t>{525, 980, 1530, 1975};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(timings()[i], expected[i], snap ? 10 : 0) << i;
        }
        if (snap) {
            EXPECT_EQ(melody().field(1, Field::Interval), "500");
            EXPECT_EQ(melody().field(1, Field::Length), melody().field(2, Field::Length));
        }
        form.undo();
        EXPECT_EQ(timings(), (std::vector<uint32_t>{525, 980, 1530, 1975}));
    }
}

TEST_F(SongFormTest, TransportKeysDriveTheSong) {
    openSong();
    playFor(0.1);
    form.keyDown(kVkF2, 0);
    EXPECT_TRUE(form.song().playing());
    form.keyDown(kVkF2, 0);
    EXPECT_FALSE(form.song().playing());

    form.seekSong(kSongRate);
    form.keyDown(kVkF4, 0);
    form.seekSong(3 * kSongRate);
    form.keyDown(kVkF6, 0);
    EXPECT_EQ(form.song().loopA(), kSongRate);
    EXPECT_EQ(form.song().loopB(), 3 * kSongRate);
    form.keyDown(kVkF11, 0);
    EXPECT_TRUE(form.song().loopOn());
    form.seekSong(2 * kSongRate);
    form.keyDown(kVkF3, 0);
    EXPECT_EQ(form.song().position(), kSongRate) << "back to A while the loop is on";
    form.keyDown(kVkF11, 0);
    form.keyDown(kVkF3, 0);
    EXPECT_EQ(form.song().position(), 0);

    // Speed in 5 % steps, never below 50 % nor above 100 %.
    for (int i = 0; i < 12; ++i) {
        form.keyPress(u'-');
    }
    EXPECT_EQ(form.song().speedPercent(), 50);
    form.keyPress(u'+');
    form.keyPress(u'=');
    EXPECT_EQ(form.song().speedPercent(), 60);
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(SongFormTest, ASongLoadedWithoutASoundServerPlaysOnceTheServerIsBack) {
    serverDown = true;
    form.openSong("song.flac");
    form.tick();
    ASSERT_TRUE(form.song().loaded()) << "loaded and shown all the same";
    ASSERT_EQ(dialogs.texts().size(), 1U);
    EXPECT_NE(dialogs.texts()[0].find("サウンドサーバー"), std::string::npos);
    form.keyDown(kVkF2, 0);
    EXPECT_FALSE(form.song().playing()) << "nothing would play it";
    EXPECT_EQ(dialogs.texts().size(), 2U) << "each try says why";

    serverDown = false;
    form.keyDown(kVkF2, 0);
    EXPECT_TRUE(form.song().playing());
    ASSERT_NE(stream, nullptr);
    playFor(1.0);
    clock.advanceToMs(500);
    EXPECT_NEAR(form.song().position(), kSongRate / 2, kSongRate / 100) << "heard half a second in";
    EXPECT_EQ(dialogs.texts().size(), 2U);
}

// How a song whose sound server went away comes back: by F2, or by itself on the window's tick.
enum class Reconnect { ByF2, ByTick };

class ServerGoneTest : public SongFormTest, public ::testing::WithParamInterface<Reconnect> {};

// The song heard for a second, then its stream fails at 1.3 s: it stops where it was last heard
// and says so once. While the server is away taps keep the keys' own times and no new stream
// starts; once the server is back the song plays on from there in a stream made afresh, and
// taps count in song time again.
TEST_P(ServerGoneTest, TheSongStopsWhereItWasHeardSaysSoAndPlaysOnInANewStream) {
    openSong();
    ws().view.mode = ws().view.page = kMelodyPage;
    form.keyDown(kVkF2, 0);
    playFor(1.0);
    playFor(0.5, 1000);  // the last reading: one second in, heard at 1000 ms
    clock.advanceToMs(1300);
    EXPECT_TRUE(form.wantsTicks()) << "a playing song's stream is watched";
    serverDown = true;
    stream->fail();
    const int madeBefore = streamsMade;
    form.tick();
    ASSERT_EQ(dialogs.texts().size(), 1U);
    EXPECT_EQ(
        dialogs.texts()[0].rfind("音が出なくなりました: サウンドサーバーとの接続が切れました", 0),
        0U)
        << dialogs.texts()[0];
    EXPECT_FALSE(form.song().playing());
    EXPECT_NEAR(form.song().position(), kSongRate, kSongRate / 100) << "where it was last heard";
    EXPECT_TRUE(form.wantsTicks()) << "it waits for the server";
    tapAt({70000});
    EXPECT_EQ(timings(), (std::vector<uint32_t>{70000})) << "the key's own time";
    melody().clear();

    clock.advanceToMs(1300 + SongSession::kSoundRetryMs);
    form.tick();
    EXPECT_FALSE(form.song().playing()) << "the server is still away";
    EXPECT_EQ(dialogs.texts().size(), 1U) << "a try on the tick says nothing";
    serverDown = false;
    clock.advanceToMs(1300 + 2 * SongSession::kSoundRetryMs - 1);
    form.tick();
    EXPECT_FALSE(form.song().playing()) << "the next try waits its turn";
    if (GetParam() == Reconnect::ByF2) {
        form.keyDown(kVkF2, 0);
    } else {
        clock.advanceToMs(1300 + 2 * SongSession::kSoundRetryMs);
        form.tick();
    }
    ASSERT_TRUE(form.song().playing());
    EXPECT_EQ(streamsMade, madeBefore + 1) << "a new stream, not the dead one restarted";
    EXPECT_EQ(stream->failure(), std::nullopt);
    EXPECT_FALSE(form.song().awaitsSound());
    const int64_t heardMs = clock.nowMs();
    playFor(0.5, heardMs);
    clock.advanceToMs(heardMs + 250);
    EXPECT_NEAR(form.song().position(), 1.25 * kSongRate, kSongRate / 100) << "on from 1 s";
    tapAt({static_cast<uint32_t>(heardMs + 250)});
    EXPECT_NEAR(timings().front(), 1250, 10);
    EXPECT_EQ(dialogs.texts().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Ways, ServerGoneTest,
                         ::testing::Values(Reconnect::ByF2, Reconnect::ByTick));

// The built-in synthesizer plays through the same stream: when it fails, the test note stops
// and says so, and the next note opens the synthesizer again, on a new stream.
TEST_F(SongFormTest, TheBuiltInSynthesizerOverAFailedStreamOpensAgainForTheNextNote) {
    midi.inSoundOutput = true;
    openSong();
    clock.holdWaits();
    form.playTestNote();
    ASSERT_EQ(midi.calls().front(), "open");
    stream->fail();
    form.tick();
    ASSERT_EQ(dialogs.texts().size(), 1U);
    EXPECT_EQ(dialogs.texts()[0].rfind("音が出なくなりました: ", 0), 0U) << dialogs.texts()[0];
    EXPECT_EQ(midi.calls().back(), "close");
    EXPECT_EQ(sound.stream(), nullptr) << "both left the failed stream";

    midi.clear();
    form.playTestNote();
    EXPECT_EQ(midi.calls().front(), "open");
    EXPECT_EQ(dialogs.texts().size(), 1U);
}

// A paused song keeps the stream for a quick restart, gives it back once the pause has lasted,
// and plays on from where it was in a new stream, whose frames count from 0 again: the song's
// position and taps follow the new stream, not the old one's frames.
TEST_F(SongFormTest, ASongPausedAWhileGivesTheSoundOutputBack) {
    openSong();
    EXPECT_TRUE(form.wantsTicks()) << "loaded without playing: ticks until the stream goes";
    // Each stretch plays to its end: what was rendered is what was heard when it pauses.
    form.keyDown(kVkF2, 0);
    playFor(1.0);
    clock.advanceToMs(1000);
    form.keyDown(kVkF2, 0);
    ASSERT_NEAR(form.song().position(), kSongRate, kSongRate / 100);

    const FakeAudioStream* first = stream;
    clock.advanceToMs(1000 + SongSession::kReleaseAfterPauseMs - 1);
    form.tick();
    EXPECT_NE(sound.stream(), nullptr) << "a short pause keeps the stream";
    form.keyDown(kVkF2, 0);
    EXPECT_EQ(stream, first) << "and plays on in it";
    playFor(0.5, 5999);
    clock.advanceToMs(6499);
    form.keyDown(kVkF2, 0);
    ASSERT_NEAR(form.song().position(), 1.5 * kSongRate, kSongRate / 100);

    clock.advanceToMs(6499 + SongSession::kReleaseAfterPauseMs);
    form.tick();
    EXPECT_EQ(sound.stream(), nullptr) << "a long pause gives the sound output back";
    EXPECT_FALSE(form.wantsTicks());
    EXPECT_NEAR(form.song().position(), 1.5 * kSongRate, kSongRate / 100);

    form.keyDown(kVkF2, 0);
    ASSERT_NE(sound.stream(), nullptr);
    ASSERT_EQ(stream->position(), 0) << "a new stream";
    playFor(0.5, 20000);
    clock.advanceToMs(20250);
    EXPECT_NEAR(form.song().position(), 1.75 * kSongRate, kSongRate / 100);
    ws().view.mode = ws().view.page = kMelodyPage;
    tapAt({20250});
    EXPECT_NEAR(timings().front(), 1750, 10);
    EXPECT_TRUE(dialogs.texts().empty());
}

// Played to its end, the song pauses there, and gives the stream back as any pause does.
TEST_F(SongFormTest, ASongPlayedToItsEndPausesThere) {
    songs.addSong("short.flac", kSongRate, 1);
    form.openSong("short.flac");
    form.tick();
    ASSERT_TRUE(form.song().loaded());
    form.keyDown(kVkF2, 0);
    playFor(1.5);
    clock.advanceToMs(1400);
    form.tick();
    EXPECT_FALSE(form.song().playing());
    EXPECT_EQ(form.song().position(), kSongRate);
    clock.advanceToMs(1400 + SongSession::kReleaseAfterPauseMs);
    form.tick();
    EXPECT_EQ(sound.stream(), nullptr);
    form.keyDown(kVkF2, 0);
    EXPECT_TRUE(form.song().playing());
    EXPECT_EQ(form.song().position(), 0) << "playing again starts again";
}

TEST_F(SongFormTest, LoopWithoutBothMarksSaysWhatIsMissing) {
    openSong();
    form.toggleSongLoop();
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"ループするには、AとBの位置を決めてください"});
}

TEST_F(SongFormTest, APreviewPlaysAtTheSongsSpeedFromTheRowsSongTime) {
    tapAnalysedMelody();  // paused: the preview starts it
    const uint32_t secondNoteStart = timings()[1];
    form.setSongSpeed(50);
    ws().view.selectedRow = 2;
    form.setNoteVolume(80);
    clock.holdWaits();
    form.previewToEnd(10);
    EXPECT_TRUE(form.song().playing());
    playFor(0.05, clock.nowMs());
    EXPECT_NEAR(static_cast<double>(form.song().position()) * 1000 / kSongRate, secondNoteStart, 2);
    const std::optional<int64_t> firstOnset = clock.nextDeadlineMs();
    ASSERT_TRUE(firstOnset);
    clock.advanceToMs(*firstOnset);
    const std::optional<int64_t> noteEnd = clock.nextDeadlineMs();
    ASSERT_TRUE(noteEnd);
    clock.advanceToMs(*noteEnd);
    for (int i = 0; ws().output.run && i < 200; ++i) {
        ws().output.run->player->waitForEvents(100ms);
        form.outputProgress();
    }
    EXPECT_FALSE(form.song().playing()) << "the preview's end stops what it started";

    const auto sent = midi.sent();
    ASSERT_GE(sent.size(), 4U);
    EXPECT_EQ(sent[1].message, channelVolume(80)) << "after the program change";
    // At half speed the note lasts twice what its length and the resolution say.
    const int64_t written =
        toInt(melody().field(2, Field::Length)) * toInt(ws().work.settings.resolution);
    EXPECT_EQ(ManualClock::ms(sent[3].at) - ManualClock::ms(sent[2].at), 2 * written);
}

// The song follows the preview's notes past B; the loop is back once the preview ends.
TEST_F(SongFormTest, APreviewPlaysThroughTheLoopWhichComesBackAfterIt) {
    tapAnalysedMelody();
    const int64_t a = static_cast<int64_t>(timings()[1]) * kSongRate / 1000;
    const int64_t b = a + kSongRate / 5;
    form.seekSong(a);
    form.keyDown(kVkF4, 0);
    form.seekSong(b);
    form.keyDown(kVkF6, 0);
    form.keyDown(kVkF11, 0);
    ASSERT_TRUE(form.song().loopOn());

    // The note plays out at once on the free-running clock; the song plays on until the window
    // hears of its end.
    ws().view.selectedRow = 2;
    const int64_t start = clock.nowMs();
    form.previewToEnd(10);
    playFor(0.5, start);
    clock.advanceToMs(start + 400);
    EXPECT_NEAR(form.song().position(), a + 0.4 * kSongRate, kSongRate / 100)
        << "on past B with the notes";
    for (int i = 0; ws().output.run && i < 200; ++i) {
        ws().output.run->player->waitForEvents(100ms);
        form.outputProgress();
    }
    ASSERT_FALSE(form.song().playing()) << "the preview's end stops what it started";
    EXPECT_TRUE(form.song().loopOn());

    form.keyDown(kVkF2, 0);
    const int64_t resumed = clock.nowMs();
    playFor(0.3, resumed);
    clock.advanceToMs(resumed + 100);
    const int64_t heard = form.song().position();
    EXPECT_GE(heard, a) << "the loop takes over from A";
    EXPECT_LT(heard, b);
    EXPECT_TRUE(dialogs.texts().empty());
}

}  // namespace
}  // namespace kavrel::testing
