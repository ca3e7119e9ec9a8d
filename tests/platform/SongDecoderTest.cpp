#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "SongSignals.h"
#include "TempFolder.h"
#include "platform/SongDecoder.h"

namespace kavrel::testing {
namespace {

using State = SongDecoding::State;

// Decodes `path` to the end.
std::unique_ptr<SongDecoder> decodeAll(const std::string& path, SongLimits limits = {}) {
    auto decoder = std::make_unique<SongDecoder>(path, limits);
    decoder->wait();
    return decoder;
}

// The song's left channel as floats, interleaved stereo, for the signal helpers.
std::vector<float> samplesOf(const Song& song) {
    std::vector<float> result(static_cast<std::size_t>(song.decodedFrames() * 2));
    song.read(0, static_cast<int>(song.decodedFrames()), result.data());
    return result;
}

// Where `decoded` best matches `original` within a lag of ±`reach` frames, and how well.
std::pair<std::int64_t, double> bestMatch(const std::vector<float>& original,
                                          const std::vector<float>& decoded, int reach) {
    const std::int64_t frames = static_cast<std::int64_t>(original.size() / 2) - 2 * reach;
    std::pair<std::int64_t, double> best{0, -1};
    for (int lag = -reach; lag <= reach; ++lag) {
        if (reach + lag + frames > static_cast<std::int64_t>(decoded.size() / 2)) {
            break;
        }
        const double c = correlation(original, reach, decoded, reach + lag, frames);
        if (c > best.second) {
            best = {lag, c};
        }
    }
    return best;
}

struct FormatCase {
    const char* name;
    const char* file;
    int format;
    int rate;
    bool lossless;
};

class SongFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SongFormatTest, DecodesTheMelodyItWasGiven) {
    const FormatCase& c = GetParam();
    TempFolder folder;
    Signal original = melody();
    if (c.rate != original.rate) {
        original = tone(440, 2.0, c.rate);  // Opus knows 48 kHz only; the synthesizer 44.1
    }
    const std::string path = folder.file(c.file);
    const std::vector<short> exact = pcm16(original);
    if (c.lossless) {
        writePcm16File(path, original, exact, c.format);
    } else {
        writeSongFile(path, original, c.format);
    }

    const auto decoder = decodeAll(path);
    ASSERT_EQ(decoder->state(), State::Done) << decoder->failure();
    EXPECT_EQ(decoder->progress(), 1.0);
    const auto song = decoder->song();
    ASSERT_TRUE(song);
    EXPECT_TRUE(song->isComplete());
    EXPECT_EQ(song->sampleRate(), c.rate);
    if (c.lossless) {
        ASSERT_EQ(song->totalFrames(), original.frames());
        for (std::int64_t f = 0; f < original.frames(); ++f) {
            for (int ch = 0; ch < 2; ++ch) {
                ASSERT_EQ(song->sample(f, ch), exact[static_cast<std::size_t>(f * 2 + ch)])
                    << "frame " << f;
            }
        }
    } else {
        EXPECT_NEAR(song->totalFrames(), original.frames(), 0.05 * original.rate);
        const auto [lag, match] = bestMatch(original.samples, samplesOf(*song), 3000);
        EXPECT_GT(match, 0.9) << "at a lag of " << lag << " frames";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SongFormatTest,
    ::testing::Values(
        FormatCase{"Wav", "melody.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, true},
        FormatCase{"Flac", "melody.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, true},
        FormatCase{"Vorbis", "melody.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, false},
        FormatCase{"Opus", "tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, false},
        FormatCase{"Mp3", "melody.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SongDecoderTest, MonoPlaysOnBothSidesAndMoreChannelsAreMixedToTwo) {
    TempFolder folder;
    const struct {
        int channels;
        // The left and right of a frame whose channels hold 0.1, 0.2, 0.3, …
        float left, right;
    } cases[] = {{1, 0.1F, 0.1F},
                 {2, 0.1F, 0.2F},
                 {4, (0.1F + 0.15F + 0.2F) / 2, (0.2F + 0.15F + 0.2F) / 2}};
    for (const auto& c : cases) {
        Signal signal{44100, c.channels, {}};
        for (int f = 0; f < 1000; ++f) {
            for (int ch = 0; ch < c.channels; ++ch) {
                signal.samples.push_back(0.1F * static_cast<float>(ch + 1));
            }
        }
        const std::string path = folder.file(std::to_string(c.channels) + ".wav");
        writeSongFile(path, signal, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto decoder = decodeAll(path);
        ASSERT_EQ(decoder->state(), State::Done) << decoder->failure();
        const auto song = decoder->song();
        EXPECT_NEAR(song->sample(500, 0) / 32768.0, c.left, 1e-4) << c.channels;
        EXPECT_NEAR(song->sample(500, 1) / 32768.0, c.right, 1e-4) << c.channels;
    }
}

TEST(SongDecoderTest, WhatCannotBeDecodedSaysWhatAndWhyAndLeavesNoSong) {
    TempFolder folder;
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    writeBytes(folder.file("noise.mp3"), noise);
    writeBytes(folder.file("empty.wav"), "");
    writeBytes(folder.file("notes.txt"), "C D E F G\n");
    std::filesystem::create_directory(folder.file("album.flac"));
    writeSongFile(folder.file("long.wav"), tone(440, 3.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const struct {
        const char* file;
        SongLimits limits;
        const char* says;
    } cases[] = {
        {"noise.mp3", {}, "libsndfile"},
        {"empty.wav", {}, "空のファイル"},
        {"notes.txt", {}, "曲として読めません"},
        {"album.flac", {}, "フォルダ"},
        {"missing.ogg", {}, "見つかりません"},
        {"long.wav", {2, std::int64_t{1} << 30}, "2秒までの曲"},
        {"long.wav", {600, 100000}, "メモリーに収まりません"},
    };
    for (const auto& c : cases) {
        const auto decoder = decodeAll(folder.file(c.file), c.limits);
        EXPECT_EQ(decoder->state(), State::Failed) << c.file;
        EXPECT_FALSE(decoder->song()) << c.file;
        const std::string failure = decoder->failure();
        EXPECT_NE(failure.find(std::string("「") + c.file + "」"), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    }
}

// A WAV file fed through a pipe: the decoder has the first chunk, then waits for the rest.
TEST(SongDecoderTest, CancelStopsDecodingAndDropsTheSong) {
    TempFolder folder;
    const std::string wav = folder.file("whole.wav");
    writeSongFile(wav, tone(440, 5.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string bytes = readBytes(wav);
    const std::string pipe = folder.file("pipe.wav");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    SongDecoder decoder(pipe, {});
    std::ofstream writer(pipe, std::ios::binary);
    const std::size_t firstPart = 44 + 4 * (SongDecoder::kFirstChunkFrames + 1000);
    writer.write(bytes.data(), static_cast<std::streamsize>(firstPart));
    writer.flush();
    // Until the first chunk is in; bounded against a hang only.
    for (int i = 0; i < 2000 && !decoder.song(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(decoder.song()) << "playable after the first chunk: " << decoder.failure();
    EXPECT_EQ(decoder.song()->decodedFrames(), SongDecoder::kFirstChunkFrames);
    EXPECT_EQ(decoder.state(), State::Decoding);
    EXPECT_GT(decoder.progress(), 0.0);
    EXPECT_LT(decoder.progress(), 0.1);

    decoder.cancel();
    // A little more, within what the pipe holds, and the end: the read it waits in returns.
    writer.write(bytes.data() + firstPart, 4 * 1000);
    writer.close();
    decoder.wait();
    EXPECT_EQ(decoder.state(), State::Cancelled);
    EXPECT_FALSE(decoder.song());
}

}  // namespace
}  // namespace kavrel::testing
