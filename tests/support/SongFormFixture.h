#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "FakeAudioStream.h"
#include "FakeSongBackend.h"
#include "FormFixture.h"
#include "HeldWorkThreads.h"
#include "ManualClock.h"
#include "RecordingMidiOutput.h"
#include "model/DecimalText.h"
#include "output/Preview.h"
#include "output/SharedSoundOutput.h"

namespace kavrel::testing {

constexpr int kStreamRate = 48000;
constexpr int kSongRate = 44100;
constexpr int kBlock = 512;
constexpr int kStreamLatencyMs = 10;

// Counts the asks to get ready ahead of the first sound.
struct PreparedSoundOutput : SharedSoundOutput {
    using SharedSoundOutput::SharedSoundOutput;
    void prepare() override { ++prepared; }
    int prepared = 0;
};

// The backends outlive the form, as the program's do.
struct SongBackends {
    SongBackends()
        : sound(kStreamRate, [this]() -> std::unique_ptr<AudioStream> {
              if (serverDown) {
                  return nullptr;
              }
              auto made = std::make_unique<FakeAudioStream>(kStreamRate,
                                                            kStreamRate * kStreamLatencyMs / 1000);
              stream = made.get();
              ++streamsMade;
              return made;
          }) {}

    FakeSongBackend songs;
    HeldWorkThreads threads;  // the song's onsets and pitches are found when the test says
    bool serverDown = false;
    FakeAudioStream* stream = nullptr;
    int streamsMade = 0;
    PreparedSoundOutput sound;
};

// A window's form with a song backend and one sound output over a stream the test pulls, so
// that the song's position, the stream's clock and the taps are all in the test's hands.
class SongFormFixture : public SongBackends, public FormFixture {
  protected:
    SongFormFixture() {
        ws().output.clock = &clock;
        ws().output.port.setOutput(&midi);
        form.useSongBackends(songs, sound);
        form.useWorkThreads(threads);
        songs.addSong("song.flac", kSongRate, 30);
    }
    ~SongFormFixture() override { shutdownOutput(ws()); }

    void openSong() {
        form.openSong("song.flac");
        form.tick();
        ASSERT_TRUE(form.song().loaded());
        ASSERT_NE(stream, nullptr) << "the song joins the sound output";
    }

    // Runs the song's background work and ticks as the window's timer does until the form has
    // taken in all it found.
    void settle() {
        for (int i = 0; i < 10 && form.songBusy(); ++i) {
            threads.runAll();
            form.tick();
        }
        ASSERT_FALSE(form.songBusy());
    }

    // The stream plays `seconds` more, the first of its frames heard at clock time `heardMs`.
    void playFor(double seconds, int64_t heardMs = 0) {
        const std::int64_t first = stream->position();
        const auto frames = static_cast<std::int64_t>(seconds * kStreamRate);
        for (std::int64_t done = 0; done < frames; done += kBlock) {
            stream->pull(kBlock);
        }
        stream->setClock(first, PlayerClock::TimePoint{} + std::chrono::milliseconds(heardMs));
    }

    std::vector<uint32_t> timings() const {
        std::vector<uint32_t> result;
        for (const MelodyRow& row : form.workspace().melody.rows()) {
            result.push_back(toUInt32(row[Field::Timing]));
        }
        return result;
    }

    // On the melody page, the song plays its first 3 s, to clock time 3000 ms.
    void playThreeSeconds() {
        ws().view.mode = ws().view.page = kMelodyPage;
        form.keyDown(kVkF2, 0);
        playFor(3.0);
        clock.advanceToMs(3000);
    }

    // The song loops between A = 1 s and B = 2 s, played from A: the key at X server time t (ms,
    // from 0 to 3000) is heard at song time 1000 + t in the first pass and t in the second.
    void playLoopFromA() {
        openSong();
        form.seekSong(kSongRate);
        form.keyDown(kVkF4, 0);
        form.seekSong(2 * kSongRate);
        form.keyDown(kVkF6, 0);
        form.keyDown(kVkF11, 0);
        form.keyDown(kVkF3, 0);
        form.keyDown(kVkF2, 0);
        ASSERT_TRUE(form.song().playing());
        playFor(3.0);
        clock.advanceToMs(3000);
    }

    // Taps the melody against the playing song at the given song times, then pauses it.
    void tapAgainstSong(const std::vector<int>& songMs) {
        playThreeSeconds();
        // The song frame heard at stream frame 0 is where the taps count from.
        tapAt({1000});
        const auto offset = static_cast<int64_t>(timings().front()) - 1000;
        melody().clear();
        for (const int ms : songMs) {
            tapAt({static_cast<uint32_t>(ms - offset)});
        }
        form.keyDown(kVkF2, 0);
    }

    ManualClock clock;
    RecordingMidiOutput midi{clock};
};

}  // namespace kavrel::testing
