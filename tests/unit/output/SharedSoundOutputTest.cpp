/*
 * Tests a sound output that mixes several sources into one stream, using fake streams whose blocks
 * the tests pull themselves. The stream is made and started when the first source is added,
 * stopped when the last is removed, and started again or replaced at a later add. The fixture
 * supplies the factory, counts the streams made and remembers the newest, which lets a test tell a
 * restarted stream from a new one. add() returns an error or nothing, so a false result means
 * success.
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
#include "output/SharedSoundOutput.h"

namespace kavrel::testing {
namespace {

// A stream that fails to start while `serverUp` is false, as with no sound server.
class ServerStream : public FakeAudioStream {
  public:
    // Keeps a reference to the flag, not a copy, so a test can bring the server up or down after
    // the stream was made. The flag must outlive the stream.
    explicit ServerStream(const bool& serverUp) : serverUp_(serverUp) {}
    std::optional<OutputError> start(AudioSource& renderer) override {
        if (!serverUp_) {
            return OutputError{OutputError::Cause::SoundServer, {}, "connection refused"};
        }
        return FakeAudioStream::start(renderer);
    }

  private:
    const bool& serverUp_;
};

// A shared output over fake streams, counting the streams it made.
struct OutputFixture {
    // The factory captures this fixture and uses the three members above the output. Keeping the
    // output last means they are initialised before it and destroyed after it.
    bool serverUp = true;
    int made = 0;
    ServerStream* latest = nullptr;
    SharedSoundOutput output{48000, [this] {
                                 ++made;
                                 auto stream = std::make_unique<ServerStream>(serverUp);
                                 // The address is noted before ownership passes to the output. It
                                 // is a plain pointer, valid as long as the output keeps that
                                 // stream.
                                 latest = stream.get();
                                 return stream;
                             }};

    // The running stream, which the test pulls as its audio thread would.
    FakeAudioStream& running() {
        EXPECT_EQ(output.stream(), latest);
        return *latest;
    }
};

// Exact comparison works because the levels used, such as 0.25, 0.5 and 0.75, and their sums have
// exact binary values. An empty block counts as equal.
bool allEqual(const std::vector<float>& block, float value) {
    for (const float sample : block) {
        if (sample != value) {
            return false;
        }
    }
    return true;
}

TEST(SharedSoundOutput, MixesItsSourcesEachAtItsVolumeIntoOneStream) {
    OutputFixture fixture;
    LevelSource song(0.5F), synthesizer(0.25F);
    ASSERT_FALSE(fixture.output.add(song, 0.5F));
    ASSERT_FALSE(fixture.output.add(synthesizer, 2.0F));
    EXPECT_EQ(fixture.made, 1);
    EXPECT_TRUE(allEqual(fixture.running().pull(256), 0.75F));

    fixture.output.setVolume(song, 1.0F);
    EXPECT_TRUE(allEqual(fixture.running().pull(256), 1.0F));
}

TEST(SharedSoundOutput, StartsAtTheFirstSourceAndStopsAfterTheLast) {
    OutputFixture fixture;
    LevelSource song(0.5F), synthesizer(0.25F), stranger(1.0F);
    EXPECT_EQ(fixture.output.stream(), nullptr) << "nothing plays before the first source";
    EXPECT_EQ(fixture.made, 0);
    EXPECT_EQ(fixture.output.sampleRate(), 48000) << "known before the stream starts";

    SoundOutput& output = fixture.output;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool running;
        int made;
    };
    // The steps build on one another, so their order matters. Adding a source that is already in
    // returns an error but leaves the stream running, and the count stays at 1 because a stream
    // that was stopped normally is started again, not replaced.
    const Step steps[] = {
        {"the synthesizer comes", [&] { output.add(synthesizer); }, true, 1},
        {"the song joins the same stream", [&] { output.add(song); }, true, 1},
        {"adding the song twice changes nothing", [&] { EXPECT_TRUE(output.add(song)); }, true, 1},
        {"removing one that is not in changes nothing", [&] { output.remove(stranger); }, true, 1},
        {"the synthesizer goes while the song plays", [&] { output.remove(synthesizer); }, true, 1},
        {"the song goes too: stopped", [&] { output.remove(song); }, false, 1},
        {"the song again: the same stream started again", [&] { output.add(song); }, true, 1},
        {"removed again", [&] { output.remove(song); }, false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(fixture.output.stream() != nullptr, step.running);
        EXPECT_EQ(fixture.made, step.made);
        if (step.running) {
            EXPECT_EQ(fixture.output.stream(), fixture.latest);
        }
    }
}

TEST(SharedSoundOutput, ReportsAStreamThatWouldNotStartAndTriesAgainAtTheNextAdd) {
    OutputFixture fixture;
    LevelSource song(0.5F);
    fixture.serverUp = false;
    const auto failure = fixture.output.add(song);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, OutputError::Cause::SoundServer);
    EXPECT_EQ(failure->detail, "connection refused");
    EXPECT_EQ(fixture.output.stream(), nullptr);
    fixture.output.remove(song);  // never in: harmless

    fixture.serverUp = true;
    ASSERT_FALSE(fixture.output.add(song));
    // The stream that failed to start was not kept: the second add made another one.
    EXPECT_EQ(fixture.made, 2);
    EXPECT_TRUE(allEqual(fixture.running().pull(64), 0.5F));
}

// A stream whose server went away keeps every source it has (each holds it), refuses new
// ones, and once they have left is not started again: the next add makes one afresh.
TEST(SharedSoundOutput, AStreamThatFailedWhileRunningIsReplacedOnceItsSourcesHaveLeft) {
    OutputFixture fixture;
    LevelSource song(0.5F);
    LevelSource notes(0.25F);
    ASSERT_FALSE(fixture.output.add(song));
    // The failure strikes after a successful start, so the song is still in when the next source
    // is refused.
    fixture.running().fail();
    const auto refused = fixture.output.add(notes);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->cause, OutputError::Cause::SoundServerGone);
    EXPECT_EQ(fixture.output.stream(), fixture.latest) << "the song's stream stays while it is in";
    fixture.output.remove(song);
    EXPECT_EQ(fixture.output.stream(), nullptr);

    ASSERT_FALSE(fixture.output.add(notes));
    EXPECT_EQ(fixture.made, 2);
    // The new stream carries no trace of the old failure, and the source refused before now plays.
    EXPECT_EQ(fixture.running().failure(), std::nullopt);
    EXPECT_TRUE(allEqual(fixture.running().pull(64), 0.25F));
}

TEST(SharedSoundOutput, RemovingOneSourceWhileTheAudioThreadPullsLeavesTheOtherPlaying) {
    OutputFixture fixture;
    LevelSource song(0.5F), synthesizer(0.25F);
    ASSERT_FALSE(fixture.output.add(song));
    ASSERT_FALSE(fixture.output.add(synthesizer));
    // Fetched before the audio thread starts; that thread uses just this reference and does not
    // ask the output for its stream.
    FakeAudioStream& stream = fixture.running();

    // Each block is either both sources or the song alone, never a torn mix; once remove()
    // has returned, only the song.
    std::atomic<bool> removed{false}, quit{false};
    std::atomic<int> tornBlocks{0}, blocksAfterRemove{0}, wrongAfterRemove{0};
    std::thread audio([&] {
        while (!quit) {
            // Read before the pull: if it is set, remove() had returned before this block was
            // mixed. Read afterwards, it could blame a block mixed while both sources were still
            // rightly in.
            const bool wasRemoved = removed.load();
            const auto block = stream.pull(128);
            if (!allEqual(block, 0.75F) && !allEqual(block, 0.5F)) {
                ++tornBlocks;
            }
            if (wasRemoved) {
                ++blocksAfterRemove;
                if (!allEqual(block, 0.5F)) {
                    ++wrongAfterRemove;
                }
            }
        }
    });
    fixture.output.remove(synthesizer);
    removed = true;
    // Waits for 50 blocks pulled after the removal, so that the check below rests on real blocks
    // and not on a thread that had no turn.
    while (blocksAfterRemove < 50) {
        std::this_thread::yield();
    }
    quit = true;
    audio.join();

    // The audio thread just counts; the checks run here after the join, when the totals are final.
    EXPECT_EQ(tornBlocks, 0);
    EXPECT_EQ(wrongAfterRemove, 0);
    EXPECT_EQ(fixture.output.stream(), &stream) << "the song still needs the stream";
}

}  // namespace
}  // namespace kavrel::testing
