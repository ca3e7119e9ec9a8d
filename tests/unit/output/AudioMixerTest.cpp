/*
 * Checks the mix an AudioMixer makes of its sources, their volumes, its limit on places and its
 * promise about removal. Most tests hand the mixer to a fake stream and pull blocks of interleaved
 * left and right samples from it. The last one calls mixInto() from a second thread while the test
 * thread adds and removes sources.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "FakeAudioStream.h"
#include "LevelSource.h"
#include "output/AudioMixer.h"

namespace kavrel::testing {
namespace {

// Adds the stream frame's number to its left sample and its negative to the right one.
class FrameNumberSource : public AudioSource {
  public:
    void mixInto(float* out, int frames, std::int64_t firstFrame) override {
        for (int i = 0; i < frames; ++i) {
            // Adds to the buffer instead of overwriting it, since the sources of a mix share it.
            out[2 * i] += static_cast<float>(firstFrame + i);
            out[2 * i + 1] -= static_cast<float>(firstFrame + i);
        }
    }
};

TEST(AudioMixer, SumsItsSourcesEachAtItsVolume) {
    LevelSource quarter(0.25F), half(0.5F), eighth(0.125F);
    AudioMixer mixer;
    FakeAudioStream stream;
    stream.start(mixer);
    struct Step {
        const char* what;
        std::function<void()> change;
        float expected;
    };
    // The steps share one mixer, and each starts from what the one before left, so their order
    // matters. With quarter at volume 2 and half at 0.5 the sum is 0.25 * 2 + 0.5 * 0.5 = 0.75;
    // taking half out leaves 0.5.
    const Step steps[] = {
        {"nothing in it: silence", [] {}, 0.0F},
        {"one source", [&] { mixer.add(quarter); }, 0.25F},
        {"two sources", [&] { mixer.add(half, 0.5F); }, 0.5F},
        {"a volume changed", [&] { mixer.setVolume(quarter, 2.0F); }, 0.75F},
        {"a source removed", [&] { mixer.remove(half); }, 0.5F},
        {"a source muted", [&] { mixer.setVolume(quarter, 0.0F); }, 0.0F},
        {"the volume of a source not in it", [&] { mixer.setVolume(eighth, 3.0F); }, 0.0F},
        {"removing a source not in it", [&] { mixer.remove(eighth); }, 0.0F},
        {"another added", [&] { mixer.add(eighth); }, 0.125F},
    };
    for (const Step& step : steps) {
        step.change();
        const auto block = stream.pull(64);
        for (float sample : block) {
            // Exact comparison works because these levels, volumes and sums are all exact in
            // binary floating point.
            ASSERT_EQ(sample, step.expected) << step.what;
        }
    }
}

TEST(AudioMixer, HandsEachSourceTheStreamFramesOfLongBlocksInPieces) {
    FrameNumberSource numbers;
    AudioMixer mixer;
    ASSERT_TRUE(mixer.add(numbers));
    FakeAudioStream stream;
    stream.start(mixer);
    // Moves the stream on to frame 100, so the long block does not start at zero. A piece that was
    // handed the block's first frame instead of its own would repeat numbers and fail below.
    stream.pull(100);
    const auto block = stream.pull(3000);  // longer than the mixer renders at once
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(block[2 * i], static_cast<float>(100 + i));
        ASSERT_EQ(block[2 * i + 1], -static_cast<float>(100 + i));
    }
}

TEST(AudioMixer, RefusesASourceTwiceAndBeyondItsPlaces) {
    AudioMixer mixer;
    std::vector<std::unique_ptr<LevelSource>> sources;
    for (int i = 0; i < AudioMixer::kMaxSources; ++i) {
        sources.push_back(std::make_unique<LevelSource>(1.0F));
        EXPECT_TRUE(mixer.add(*sources.back()));
    }
    EXPECT_FALSE(mixer.add(*sources.front()));
    LevelSource oneTooMany(1.0F);
    EXPECT_FALSE(mixer.add(oneTooMany));
    // Removing a source frees its place, so the one just refused now fits.
    mixer.remove(*sources.front());
    EXPECT_TRUE(mixer.add(oneTooMany));
}

// Notes any mix that reaches it after its remove() returned.
class WatchedSource : public AudioSource {
  public:
    void mixInto(float* out, int frames, std::int64_t) override {
        // The flag is set only after remove() has returned, so a mix that finds it set came too
        // late.
        if (removed.load()) {
            mixedAfterRemoval.store(true);
        }
        // Adds zero, which leaves the mix as it was.
        out[0] += 0.0F * static_cast<float>(frames);
    }
    std::atomic<bool> removed{false};
    std::atomic<bool> mixedAfterRemoval{false};
};

TEST(AudioMixer, ASourceRemovedWhileTheAudioThreadMixesIsNeverMixedAgain) {
    AudioMixer mixer;
    LevelSource steady(0.5F);
    mixer.add(steady);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> block(2 * 32);
        for (std::int64_t frame = 0; !done.load(); frame += 32) {
            mixer.mixInto(block.data(), 32, frame);
        }
    });
    bool violated = false;
    for (int round = 0; round < 500 && !violated; ++round) {
        // The source dies at the end of each round. That is why remove() must not return while the
        // audio thread can still call into it.
        WatchedSource watched;
        ASSERT_TRUE(mixer.add(watched, 0.5F));
        mixer.setVolume(watched, 0.25F);
        mixer.remove(watched);
        watched.removed.store(true);
        // Gives the audio thread a chance to run a late mix before the result is read.
        std::this_thread::yield();
        violated = watched.mixedAfterRemoval.load();
    }
    // Must come before the join, which would otherwise wait forever on the audio loop.
    done.store(true);
    audio.join();
    EXPECT_FALSE(violated);
}

}  // namespace
}  // namespace kavrel::testing
