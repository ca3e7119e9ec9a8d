#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "PulseServer.h"
#include "SongSignals.h"
#include "TempFolder.h"
#include "output/AudioMixer.h"
#include "platform/FluidSynthEngine.h"
#include "platform/LazySongBackend.h"
#include "platform/PulseAudioStream.h"
#include "platform/PulseSoundOutput.h"
#include "platform/SoundFont.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr int kPatternFrames = kRate;  // one second
constexpr float kStep = 1.0F / 8192;   // survives even a 16-bit path exactly

// Frame f of the pattern: a ramp of 4096 steps, left up from kStep, right its negative.
float patternLevel(std::int64_t frame) {
    return static_cast<float>(frame % 4096 + 1) * kStep;
}

// The pattern over the stream's first kPatternFrames frames, silence after them; how far it
// has been pulled.
class PatternSource : public AudioSource {
  public:
    void mixInto(float* out, int frames, std::int64_t firstFrame) override {
        for (int i = 0; i < frames; ++i) {
            const std::int64_t frame = firstFrame + i;
            if (frame < kPatternFrames) {
                out[2 * i] += patternLevel(frame);
                out[2 * i + 1] -= patternLevel(frame);
            }
        }
        pulledTo.store(firstFrame + frames);
    }
    std::atomic<std::int64_t> pulledTo{0};
};

// The sound of the recording: its frames that are not silent, left channel.
std::vector<float> soundingLeft(const std::vector<float>& interleaved) {
    std::vector<float> left;
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        if (interleaved[i] != 0.0F) {
            left.push_back(interleaved[i]);
        }
    }
    return left;
}

class PulseAudioStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (server.missing()) {
            GTEST_SKIP() << "pulseaudio is not installed (Debian: pulseaudio pulseaudio-utils)";
        }
        ASSERT_TRUE(server.ready()) << server.log();
    }
    PulseServer server;
};

// Where the server ran dry it played silence in place of the frames it then dropped, and
// reported the underrun: only then may frames be missing, never more than a request's worth
// for each, and never out of order or twice.
TEST_F(PulseAudioStreamTest, APatternRenderedIntoTheStreamArrivesWholeAndInOrder) {
    SinkRecording recording(server);
    PatternSource pattern;
    AudioMixer mixer;
    mixer.add(pattern);
    PulseAudioStream stream(kRate, {1024, 3});
    ASSERT_EQ(stream.start(mixer), std::nullopt);
    const PulseGrantedBuffer granted = stream.granted();
    EXPECT_GT(granted.targetFrames, 0);
    EXPECT_GE(stream.latencyFrames(), granted.targetFrames);
    // Played out: the stream went past the pattern, and the recording has its last frame
    // followed by a tenth of a second of silence.
    const auto playedOut = [&](const std::vector<float>& samples) {
        std::size_t last = samples.size();
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            if (samples[i] != 0.0F) {
                last = i;
            }
        }
        return pattern.pulledTo > kPatternFrames && last < samples.size() &&
               samples[last] == patternLevel(kPatternFrames - 1) &&
               samples.size() - last > 2 * kRate / 10;
    };
    const auto recorded = recording.until(playedOut);
    stream.stop();
    ASSERT_TRUE(playedOut(recorded)) << "pulled to " << pattern.pulledTo;
    // Each sounding frame's place in the pattern: the next frame with its level.
    std::int64_t next = 0;
    const auto left = soundingLeft(recorded);
    for (float level : left) {
        const auto step = static_cast<std::int64_t>(std::lround(level / kStep)) - 1;
        ASSERT_EQ(patternLevel(step), level) << "not a level of the pattern";
        next += (step - next % 4096 + 4096) % 4096 + 1;
    }
    EXPECT_EQ(next, kPatternFrames) << "frames after the pattern's end";
    const auto missing = kPatternFrames - static_cast<std::int64_t>(left.size());
    EXPECT_LE(missing, stream.underruns() * granted.requestFrames)
        << missing << " frames missing with " << stream.underruns() << " underruns";
}

// Read either way, through libpulse's interpolation or from the server's timing reports.
TEST_F(PulseAudioStreamTest, TheClockFollowsTheFramesTheServerPlayed) {
    for (const PulseClock clockReading : {PulseClock::Interpolated, PulseClock::TimingReport}) {
        SCOPED_TRACE(clockReading == PulseClock::Interpolated ? "interpolated" : "timing report");
        PatternSource pattern;
        PulseAudioStream stream(kRate, {}, "Kavrel", clockReading);
        ASSERT_EQ(stream.start(pattern), std::nullopt);
        // Wait for a reading past the first second of frames (bounded against a hang).
        std::optional<AudioClockReading> reading;
        for (int i = 0; i < 400 && !(reading && reading->frame > kRate); ++i) {
            std::this_thread::sleep_for(50ms);
            reading = stream.clock();
        }
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->sampleRate, kRate);
        EXPECT_GT(reading->frame, kRate);
        // Nothing is heard that was not rendered yet.
        EXPECT_LE(reading->frame, pattern.pulledTo.load());
    }
}

// Sleeps on the audio thread once, far longer than the buffer lasts.
class StallingSource : public AudioSource {
  public:
    void mixInto(float* out, int frames, std::int64_t firstFrame) override {
        if (firstFrame >= kRate / 4 && !stalled.exchange(true)) {
            std::this_thread::sleep_for(300ms);
        }
        for (int i = 0; i < 2 * frames; ++i) {
            out[i] += 0.25F;
        }
        pulledTo.store(firstFrame + frames);
    }
    std::atomic<bool> stalled{false};
    std::atomic<std::int64_t> pulledTo{0};
};

TEST_F(PulseAudioStreamTest, ASourceThatStallsTheAudioThreadShowsInTheUnderrunCount) {
    StallingSource stalling;
    PulseAudioStream stream(kRate);
    ASSERT_EQ(stream.start(stalling), std::nullopt);
    for (int i = 0; i < 400 && stalling.pulledTo < kRate; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(stalling.stalled);
    EXPECT_GE(stream.underruns(), 1);
    stream.stop();
    EXPECT_GE(stream.underruns(), 1) << "the count stays readable once stopped";
}

// Stalls far longer than any buffer lasts at each quarter second of frames, `stalls` times,
// noting the buffer the stream had granted as each stall began.
class RepeatedlyStallingSource : public AudioSource {
  public:
    RepeatedlyStallingSource(const PulseAudioStream& stream, int stalls)
        : stream_(stream), stalls_(stalls) {}
    void mixInto(float* out, int frames, std::int64_t firstFrame) override {
        const auto stall = static_cast<std::size_t>(firstFrame / (kRate / 4));
        if (stall >= 1 && stall <= static_cast<std::size_t>(stalls_) && targets.size() < stall) {
            targets.push_back(stream_.granted().targetFrames);
            std::this_thread::sleep_for(150ms);
        }
        for (int i = 0; i < 2 * frames; ++i) {
            out[i] += 0.25F;
        }
        pulledTo.store(firstFrame + frames);
    }
    std::vector<int> targets;  // the audio thread's until pulledTo passes the last stall
    std::atomic<std::int64_t> pulledTo{0};

  private:
    const PulseAudioStream& stream_;
    int stalls_;
};

// The server running dry doubles the buffer, up to its bound and no further; the latency
// the synthesizer places its notes by follows it. Stopped (a song paused a while gives the
// output back) and started again, the stream keeps what it learned: starting small again
// would run dry the same way at every play.
TEST_F(PulseAudioStreamTest, EachUnderrunGrowsTheBufferUpToItsBound) {
    constexpr PulseBufferRequest kRequest{256, 3, 12};
    constexpr int kStalls = 5;
    PulseAudioStream stream(kRate, kRequest);
    RepeatedlyStallingSource stalling(stream, kStalls);
    ASSERT_EQ(stream.start(stalling), std::nullopt);
    const int first = stream.granted().targetFrames;
    EXPECT_LE(first, kRequest.periods * kRequest.periodFrames);
    const std::int64_t end = static_cast<std::int64_t>(kStalls + 2) * kRate / 4;
    for (int i = 0; i < 400 && stalling.pulledTo < end; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_GE(stalling.pulledTo, end);
    ASSERT_EQ(stalling.targets.size(), static_cast<std::size_t>(kStalls));
    EXPECT_GE(stream.underruns(), kStalls);
    EXPECT_EQ(stalling.targets.front(), first) << "no underrun before the first stall";
    const int bound = kRequest.mostPeriods * kRequest.periodFrames;
    for (std::size_t i = 1; i < stalling.targets.size(); ++i) {
        EXPECT_GE(stalling.targets[i], stalling.targets[i - 1]) << "shrank at stall " << i;
        EXPECT_LE(stalling.targets[i], bound);
    }
    const PulseGrantedBuffer last = stream.granted();
    EXPECT_LE(last.targetFrames, bound);
    EXPECT_GE(last.targetFrames, stalling.targets.back());
    EXPECT_GT(last.targetFrames, bound / 2) << "the bound is reached by doubling";
    EXPECT_GE(stream.latencyFrames(), last.targetFrames);
    stream.stop();
    EXPECT_EQ(stream.granted().targetFrames, 0);

    RepeatedlyStallingSource steady(stream, 0);
    ASSERT_EQ(stream.start(steady), std::nullopt);
    EXPECT_GT(stream.granted().targetFrames, first) << "started small again";
    EXPECT_LE(stream.granted().targetFrames, bound);
}

TEST_F(PulseAudioStreamTest, TheBuiltInSynthesizersNotePlaysThroughTheStream) {
    const std::string soundFont = findGeneralMidiSoundFont();
    if (soundFont.empty()) {
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    SinkRecording recording(server);
    FluidSynthEngine synth(soundFont);
    ASSERT_EQ(synth.startAudio(), std::nullopt);
    ASSERT_NE(synth.stream(), nullptr) << "played through FluidSynth's own driver instead";
    synth.send(programChange());
    synth.send(noteOn(69));
    const auto loud = [](const std::vector<float>& samples) {
        return std::any_of(samples.begin(), samples.end(),
                           [](float sample) { return std::fabs(sample) > 0.01F; });
    };
    const auto recorded = recording.until(loud);
    synth.send(noteOff(69));
    synth.stopAudio();
    EXPECT_TRUE(loud(recorded)) << recorded.size() / 2 << " frames recorded, all quiet";
}

// The power of `hz` in the left channel over the last `frames` frames (Goertzel, through a
// Hann window so that a loud tone does not spill into the frequencies beside it).
double powerAt(const std::vector<float>& stereo, double hz, std::size_t frames) {
    const std::size_t total = stereo.size() / 2;
    if (total < frames) {
        return 0;
    }
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
    double previous = 0;
    double beforePrevious = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / frames);
        const double sample = window * stereo[2 * (total - frames + i)];
        const double now = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = now;
    }
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

// Whether the recording's last fifth of a second has `hz` well above a frequency neither
// source plays.
bool sounds(const std::vector<float>& stereo, double hz) {
    constexpr std::size_t kWindow = kRate / 5;
    const double quiet = powerAt(stereo, 523.0, kWindow) + 1e-6;
    return powerAt(stereo, hz, kWindow) > 100 * quiet;
}

// The song and the built-in synthesizer share one stream: a 440 Hz song and the
// synthesizer's organ E5 sound together in one recording; the synthesizer leaving keeps the
// song playing on the same stream, and the song leaving stops it.
TEST_F(PulseAudioStreamTest, TheSongAndTheSynthesizerPlayTogetherThroughOneSoundOutput) {
    const std::string soundFont = findGeneralMidiSoundFont();
    if (soundFont.empty()) {
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    constexpr double kSongHz = 440;
    constexpr double kNoteHz = 659.26;  // E5
    TempFolder folder;
    const std::string path = folder.file("tone.wav");
    writeSongFile(path, tone(kSongHz, 30), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    LazySongBackend songs(LazySongBackend::besideProgram());
    const auto decoding = songs.open(path, {});
    decoding->wait();
    ASSERT_EQ(decoding->state(), SongDecoding::State::Done) << decoding->failure();

    SinkRecording recording(server);
    const auto output = makePulseSoundOutput();
    const auto song =
        songs.play(decoding->song(), output->sampleRate(), SoundOutput::kMaxBlockFrames);
    ASSERT_TRUE(song);
    song->transport().setPlaying(true);
    ASSERT_EQ(output->add(*song, 0.5F), std::nullopt);
    const AudioStream* stream = output->stream();
    ASSERT_NE(stream, nullptr);

    FluidSynthEngine synth(soundFont, *output);
    ASSERT_EQ(synth.startAudio(), std::nullopt);
    EXPECT_EQ(synth.stream(), stream) << "the synthesizer joined the song's stream";
    synth.send({0xC1, 19, 0});  // a church organ on the notes' channel: it holds its level
    synth.send(noteOn(76));
    const auto both = [&](const std::vector<float>& samples) {
        return sounds(samples, kSongHz) && sounds(samples, kNoteHz);
    };
    EXPECT_TRUE(both(recording.until(both)));

    synth.stopAudio();
    EXPECT_EQ(output->stream(), stream) << "the song still plays";
    // From a mark on, the song goes on alone.
    const std::size_t mark = recording.samples().size();
    const auto songAlone = [&](const std::vector<float>& samples) {
        return samples.size() > mark + kRate && sounds(samples, kSongHz) &&
               !sounds(samples, kNoteHz);
    };
    EXPECT_TRUE(songAlone(recording.until(songAlone)));

    output->remove(*song);
    EXPECT_EQ(output->stream(), nullptr) << "nothing needs the stream any more";
}

// Polls `done` until it holds, at most `bound` (only against a hang).
bool within(std::chrono::seconds bound, const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// The server killed under a playing stream: the stream reports it and takes no new source
// while its own is in. Once that has left, a server started again takes a new stream, and
// what it plays is heard.
TEST_F(PulseAudioStreamTest, AStreamWhoseServerWasKilledSaysSoAndANewServerTakesANewStream) {
    const auto output = makePulseSoundOutput();
    PatternSource before;
    ASSERT_EQ(output->add(before), std::nullopt);
    const AudioStream* stream = output->stream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(within(20s, [&] { return before.pulledTo > kRate / 10; }));
    EXPECT_EQ(stream->failure(), std::nullopt);

    server.crash();
    ASSERT_TRUE(within(10s, [&] { return stream->failure().has_value(); }));
    const OutputError failure = *stream->failure();
    EXPECT_EQ(failure.cause, OutputError::Cause::SoundServerGone);
    EXPECT_FALSE(failure.detail.empty());
    PatternSource refused;
    EXPECT_EQ(output->add(refused), failure);
    output->remove(before);
    EXPECT_EQ(output->stream(), nullptr);

    PulseServer again;
    ASSERT_TRUE(again.ready()) << again.log();
    SinkRecording recording(again);
    PatternSource after;
    ASSERT_EQ(output->add(after), std::nullopt);
    ASSERT_NE(output->stream(), nullptr);
    EXPECT_EQ(output->stream()->failure(), std::nullopt);
    const auto heard = [](const std::vector<float>& samples) {
        return !soundingLeft(samples).empty();
    };
    EXPECT_TRUE(heard(recording.until(heard)));
    output->remove(after);
}

TEST(PulseAudioStream, WithoutASoundServerItSaysSoAndTheSynthesizerTriesTheCard) {
    TempFolder nowhere;
    setenv("PULSE_SERVER", ("unix:" + nowhere.file("no-server")).c_str(), 1);
    PatternSource pattern;
    PulseAudioStream stream(kRate);
    const auto failure = stream.start(pattern);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, OutputError::Cause::SoundServer);
    EXPECT_FALSE(failure->detail.empty());
    EXPECT_EQ(stream.clock(), std::nullopt);

    const std::string soundFont = findGeneralMidiSoundFont();
    if (!soundFont.empty()) {
        FluidSynthEngine synth(soundFont);
        const auto synthFailure = synth.startAudio();
        EXPECT_EQ(synth.stream(), nullptr);
        if (synthFailure) {  // no card either: both reasons, as the driver list read before
            EXPECT_EQ(synthFailure->cause, OutputError::Cause::AudioDevice);
            EXPECT_EQ(synthFailure->detail.rfind("pulseaudio: ", 0), 0u) << synthFailure->detail;
        }
        synth.stopAudio();
    }
    unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace kavrel::testing
