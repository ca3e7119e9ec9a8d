// The songs' backend the program holds from the start: the module with libsndfile and Rubber
// Band loads only when a song is opened, and a module that does not load fails the open with
// a message instead of a song.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SongSignals.h"
#include "TempFolder.h"
#include "platform/LazySongBackend.h"

namespace kavrel::testing {
namespace {

TEST(LazySongBackendTest, OpeningLoadsTheModuleWhichDecodesAndPlaysTheSong) {
    TempFolder folder;
    const std::string path = folder.file("tone.wav");
    writeSongFile(path, tone(440, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // This test's binary is not beside the module: the build's own path finds it.
    LazySongBackend backend(LazySongBackend::besideProgram());
    EXPECT_FALSE(backend.isLoaded());

    const auto decoding = backend.open(path, {});
    EXPECT_TRUE(backend.isLoaded());
    decoding->wait();
    ASSERT_EQ(decoding->state(), SongDecoding::State::Done) << decoding->failure();
    const auto playback = backend.play(decoding->song(), 48000, 512);
    ASSERT_TRUE(playback);
    playback->transport().setPlaying(true);
    std::vector<float> out(2 * 48000 / 2, 0.0F);
    for (int at = 0; at < 48000 / 4; at += 512) {
        playback->mixInto(out.data() + 2 * at, 512, at);
    }
    EXPECT_NEAR(cents(toneFrequency(out, 2000, 8000, 48000), 440), 0, 5);

    // The same module finds where the tone starts: the curve rises there well above the
    // steady middle.
    const auto detection = backend.onsetDetection();
    ASSERT_TRUE(detection);
    OnsetProgress progress;
    const auto curve = detection->detect(*decoding->song(), progress);
    ASSERT_TRUE(curve);
    float start = 0;
    float middle = 0;
    for (std::size_t k = 0; k < curve->strength.size(); ++k) {
        const double ms = curve->timeOf(static_cast<double>(k));
        float& part = ms < 30 ? start : middle;
        if (ms < 30 || (ms > 100 && ms < 400)) {
            part = std::max(part, curve->strength[k]);
        }
    }
    EXPECT_GT(start, 2 * middle) << start << " against " << middle;
}

TEST(LazySongBackendTest, AModuleThatDoesNotLoadFailsTheOpenAndSaysWhy) {
    const std::string missing = "/nonexistent/libkavrel_song.so";
    LazySongBackend backend({missing});
    const auto decoding = backend.open("/music/song.mp3", {});
    EXPECT_EQ(decoding->state(), SongDecoding::State::Failed);
    EXPECT_FALSE(decoding->song());
    const std::string failure = decoding->failure();
    EXPECT_EQ(failure.rfind("曲を再生する部品を読み込めないため、「song.mp3」を開けません。", 0),
              0U)
        << failure;
    EXPECT_NE(failure.find(missing), std::string::npos) << failure;
    EXPECT_FALSE(backend.play(std::make_shared<Song>(44100, 0, 1), 48000, 512));
    EXPECT_FALSE(backend.onsetDetection());
    EXPECT_FALSE(backend.isLoaded());
}

}  // namespace
}  // namespace kavrel::testing
