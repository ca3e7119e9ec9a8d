// The metronome in the window's form (Ctrl+M, its button): the metronome heard in the song's stream
// at the tempo tapped on the Tempo page, on and off, and what the status bar says when it cannot
// sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SongFormFixture.h"

namespace kavrel::testing {
namespace {

class MetronomeKeyTest : public SongFormFixture {
  protected:
    // Where clicks start in the next `seconds` of the stream: sound after silence (the song
    // is silent), as stream frames counted from the first of them.
    std::vector<std::int64_t> clicksInNext(double seconds) {
        std::vector<std::int64_t> starts;
        std::int64_t frame = 0;
        std::int64_t lastSound = -kStreamRate;
        const auto frames = static_cast<std::int64_t>(seconds * kStreamRate);
        for (; frame < frames; frame += kBlock) {
            const std::vector<float> block = stream->pull(kBlock);
            for (std::size_t f = 0; f < block.size() / 2; ++f) {
                if (std::abs(block[f * 2]) > 1e-6F) {
                    const std::int64_t at = frame + static_cast<std::int64_t>(f);
                    if (at - lastSound > kStreamRate / 20) {
                        starts.push_back(at);
                    }
                    lastSound = at;
                }
            }
        }
        return starts;
    }
};

TEST_F(MetronomeKeyTest, ClicksAtTheTappedTempoUntilPressedAgain) {
    openSong();
    ws().view.mode = ws().view.page = kTempoPage;
    form.keyDown(kVkF2, 0);
    playFor(3.0);
    clock.advanceToMs(3000);
    tapAt({1000, 1400, 1800, 2200});  // ♩= 150 against the song
    ASSERT_EQ(ws().work.settings.quarterNoteMs, "400");

    form.toggleMetronome();
    EXPECT_EQ(ws().view.status.notice, "メトロノーム ♩=150");
    const std::vector<std::int64_t> starts = clicksInNext(2.0);
    ASSERT_GE(starts.size(), 4u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(starts[i] - starts[i - 1]), 0.4 * kStreamRate, 2.0)
            << "click " << i;
    }

    form.toggleMetronome();
    EXPECT_EQ(ws().view.status.notice, "メトロノーム オフ");
    clicksInNext(0.1);  // a click under way rings out
    EXPECT_TRUE(clicksInNext(2.0).empty());
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(MetronomeKeyTest, SaysWhatIsMissingWithoutASongOrATempo) {
    form.toggleMetronome();
    EXPECT_EQ(ws().view.status.notice, "先に曲を開いてください");
    openSong();
    form.toggleMetronome();
    EXPECT_EQ(ws().view.status.notice, "先にテンポをタップしてください");
    EXPECT_FALSE(form.song().metronomeOn());
    EXPECT_TRUE(dialogs.texts().empty());
}

}  // namespace
}  // namespace kavrel::testing
