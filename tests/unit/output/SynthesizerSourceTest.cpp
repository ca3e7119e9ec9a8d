#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "FakeAudioStream.h"
#include "ManualClock.h"
#include "output/SynthesizerSource.h"

namespace kavrel::testing {
namespace {

constexpr int kRate = 48000;
constexpr int kLatency = 480;  // 10 ms
constexpr int kBlock = 256;

// Renders how many messages it has been given, on both channels, so that the frame where
// each message took effect can be read from the output.
class CountingSynthesizer : public Synthesizer {
  public:
    void apply(const ShortMessage& message) override {
        applied.push_back(message);
        ++count_;
    }
    void silence() override {
        silenced = true;
        ++count_;
    }
    void render(float* out, int frames) override {
        std::fill_n(out, 2 * frames, static_cast<float>(count_));
    }

    std::vector<ShortMessage> applied;
    bool silenced = false;

  private:
    int count_ = 0;
};

// The stream frames of the output at which the count went up, each as often as it rose.
std::vector<std::int64_t> changes(const std::vector<float>& output) {
    std::vector<std::int64_t> frames;
    float previous = 0;
    for (std::size_t i = 0; i < output.size(); i += 2) {
        EXPECT_EQ(output[i], output[i + 1]) << "left and right differ at frame " << i / 2;
        for (float level = previous; level < output[i]; ++level) {
            frames.push_back(static_cast<std::int64_t>(i / 2));
        }
        previous = output[i];
    }
    return frames;
}

class SynthesizerSourceTest : public ::testing::Test {
  protected:
    SynthesizerSourceTest() {
        source.follow(&stream);
        stream.start(source);
    }
    // Pulls `blocks` blocks after what was pulled before, keeping all output.
    void pull(int blocks) {
        for (int i = 0; i < blocks; ++i) {
            const auto block = stream.pull(kBlock);
            output.insert(output.end(), block.begin(), block.end());
        }
    }
    void sendAtMs(std::int64_t ms, ShortMessage message = noteOn(60)) {
        clock.advanceToMs(ms);
        ASSERT_TRUE(source.send(message));
    }

    ManualClock clock;
    CountingSynthesizer synthesizer;
    SynthesizerSource source{synthesizer, clock};
    FakeAudioStream stream{kRate, kLatency};
    std::vector<float> output;
};

TEST_F(SynthesizerSourceTest, EachMessageTakesEffectAtTheFrameHeardAtItsSendPlusTheLatency) {
    stream.setClock(0, ManualClock::TimePoint{});  // frame 0 heard at the clock's zero
    sendAtMs(0);                                   // frame 480, in the second block
    sendAtMs(1);                                   // 48 frames on: 528, in the third
    sendAtMs(2, noteOff(60));                      // 576
    sendAtMs(5);                                   // 720
    pull(4);
    EXPECT_EQ(changes(output), (std::vector<std::int64_t>{480, 528, 576, 720}));
    EXPECT_EQ(source.lateMessages(), 0);
    EXPECT_EQ(synthesizer.applied,
              (std::vector<ShortMessage>{noteOn(60), noteOn(60), noteOff(60), noteOn(60)}));
}

TEST_F(SynthesizerSourceTest, TheClockReadingAtTheBlockPlacesTheMessages) {
    // The stream is 1000 frames further on than the first reading said: the server skipped.
    stream.setClock(0, ManualClock::TimePoint{});
    sendAtMs(3);  // 144 + 480 = 624 by the first reading, 1624 by the second
    stream.setClock(1000, ManualClock::TimePoint{});
    pull(8);
    EXPECT_EQ(changes(output), (std::vector<std::int64_t>{1624}));
}

TEST_F(SynthesizerSourceTest, ALateMessageGoesAtTheStartOfTheBlockAndKeepsItsOrder) {
    stream.setClock(0, ManualClock::TimePoint{});
    pull(4);       // frames 0 to 1023 went out with nothing to play
    sendAtMs(0);   // due at 480: late
    sendAtMs(1);   // due at 528: late
    sendAtMs(20);  // due at 1440: on time
    pull(4);
    EXPECT_EQ(changes(output), (std::vector<std::int64_t>{1024, 1024, 1440}));
    EXPECT_EQ(synthesizer.applied.size(), 3U);
    EXPECT_EQ(source.lateMessages(), 2);
}

TEST_F(SynthesizerSourceTest, BeforeTheStreamHasAClockMessagesGoAtTheNextBlock) {
    pull(1);
    sendAtMs(100);
    ASSERT_TRUE(source.silence());
    pull(1);
    EXPECT_EQ(changes(output), (std::vector<std::int64_t>{256, 256}));
    EXPECT_TRUE(synthesizer.silenced);
}

TEST_F(SynthesizerSourceTest, AMessageForALaterBlockHoldsBackThoseBehindIt) {
    stream.setClock(0, ManualClock::TimePoint{});
    sendAtMs(30);                   // 1920
    ASSERT_TRUE(source.silence());  // sent at the same moment: right after it
    pull(7);                        // to 1791: neither has played
    EXPECT_TRUE(synthesizer.applied.empty());
    EXPECT_FALSE(synthesizer.silenced);
    pull(1);
    EXPECT_EQ(changes(output), (std::vector<std::int64_t>{1920, 1920}));
}

TEST_F(SynthesizerSourceTest, WithoutAnAudioThreadTheQueueIsAppliedAtOnce) {
    stream.setClock(0, ManualClock::TimePoint{});
    sendAtMs(0);
    sendAtMs(0, noteOff(60));
    source.applyQueued();
    EXPECT_EQ(synthesizer.applied, (std::vector<ShortMessage>{noteOn(60), noteOff(60)}));
    pull(4);
    EXPECT_EQ(changes(output), (std::vector<std::int64_t>{0, 0})) << "nothing left to place";
}

TEST(SynthesizerSource, AFullQueueRefusesAndLosesNothingItTook) {
    ManualClock clock;
    CountingSynthesizer synthesizer;
    SynthesizerSource source(synthesizer, clock);
    int taken = 0;
    while (source.send(noteOn(static_cast<std::uint8_t>(taken % 128))) && taken < 100'000) {
        ++taken;
    }
    EXPECT_LT(taken, 100'000);
    source.applyQueued();
    ASSERT_EQ(synthesizer.applied.size(), static_cast<std::size_t>(taken));
    EXPECT_EQ(synthesizer.applied.back(), noteOn(static_cast<std::uint8_t>((taken - 1) % 128)));
    EXPECT_TRUE(source.send(noteOff(1))) << "room again once taken";
}

}  // namespace
}  // namespace kavrel::testing
