/*
 * Writes songs, damaged files and things that are no songs into a temporary folder, decodes them
 * with SongDecoder and checks the state, the samples and the Japanese messages. Most tests go
 * through decodeAll, which returns once decoding is over, so what they read no longer changes. The
 * cancel and drop tests instead hold the decoder's thread after its first chunk, with promises
 * that let test and thread wait for each other. The permission test decodes in a child process and
 * gets the message back through a pipe.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <random>

#include "FifoReader.h"
#include "SongSignals.h"
#include "TempFolder.h"
#include "platform/SongDecoder.h"
#include "song/SongTimeText.h"

namespace kavrel::testing {
namespace {

using State = SongDecoding::State;

// Decodes `path` to the end.
std::unique_ptr<SongDecoder> decodeAll(const std::string& path, SongLimits limits = {}) {
    auto decoder = std::make_unique<SongDecoder>(path, limits);
    // Decoding runs on a thread of its own; without the wait the callers would see a state still
    // in progress.
    decoder->wait();
    return decoder;
}

// The first `share` of the file at `from`, written to `to`.
void writeCut(const std::string& from, const std::string& to, double share) {
    const std::string bytes = readBytes(from);
    // Rounds down to whole bytes: 0.01 of 20050 bytes leaves 200, and a share of 1.0 copies the
    // file unchanged.
    writeBytes(to, bytes.substr(0, static_cast<std::size_t>(share * bytes.size())));
}

// Why the decoder fails on `path` for a user who is not root (whom nothing is denied), in a
// process of its own.
std::string failureForAnotherUser(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "no pipe";
    }
    // The child leaves through _exit on each path, so it runs none of the exit handlers and
    // flushes none of the output buffers it copied from the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        constexpr uid_t kNobody = 65534;
        // Root gives up its rights here; any other user goes on as it is. If that fails the child
        // exits without writing, and the parent returns an empty text.
        if (::geteuid() == 0 && ::setuid(kNobody) != 0) {
            ::_exit(1);
        }
        // Made after the fork, because a fork carries over only the calling thread and a decoder
        // made earlier would have no thread here.
        SongDecoder decoder(path, {});
        decoder.wait();
        const std::string failure = decoder.failure();
        const bool written =
            ::write(fds[1], failure.data(), failure.size()) == static_cast<ssize_t>(failure.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    std::string failure;
    char buffer[512];
    ssize_t n = 0;
    // Reads until the child's end closes. That needs the parent's own write end closed first, as
    // above, or read would wait for ever.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        failure.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // The child is collected after the pipe is drained; the other way round, a message too long
    // for the pipe would leave both waiting.
    int status = 0;
    ::waitpid(child, &status, 0);
    return failure;
}

// The song's left channel as floats, interleaved stereo, for the signal helpers.
std::vector<float> samplesOf(const Song& song) {
    // Two floats for each frame, left then right, the layout bestMatch and correlation index by.
    std::vector<float> result(static_cast<std::size_t>(song.decodedFrames() * 2));
    song.read(0, static_cast<int>(song.decodedFrames()), result.data());
    return result;
}

// Where `decoded` best matches `original` within a lag of ±`reach` frames, and how well.
std::pair<std::int64_t, double> bestMatch(const std::vector<float>& original,
                                          const std::vector<float>& decoded, int reach) {
    // Leaves `reach` frames free at both ends, so that a shift either way stays inside the
    // original's length. For 88200 frames and a reach of 3000 the window is 82200: a lag of -3000
    // starts at decoded frame 0, one of 3000 at frame 6000 and ends at 88200.
    const std::int64_t frames = static_cast<std::int64_t>(original.size() / 2) - 2 * reach;
    // Starts at the lowest value a correlation can have. If `decoded` is too short for even the
    // first lag this is returned as it is, and the caller's threshold fails.
    std::pair<std::int64_t, double> best{0, -1};
    for (int lag = -reach; lag <= reach; ++lag) {
        // The end of the window only moves further out as the lag grows, so no later lag can fit
        // either.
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

// One file format to write and decode. `format` is libsndfile's container and codec combined;
// `lossless` chooses between comparing each sample and comparing the overall shape.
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
    // The same 16-bit samples are written to a lossless file and compared later, so rounding from
    // float cannot cause a difference.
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
                // Samples are interleaved: frame 10 on the right is index 10 * 2 + 1 = 21.
                ASSERT_EQ(song->sample(f, ch), exact[static_cast<std::size_t>(f * 2 + ch)])
                    << "frame " << f;
            }
        }
    } else {
        // Lossy codecs may pad or trim, so the length may be off by 50 ms, which is 2205 frames at
        // 44.1 kHz.
        EXPECT_NEAR(song->totalFrames(), original.frames(), 0.05 * original.rate);
        // The decoded sound may also be shifted, so the best lag within 3000 frames counts, about
        // 68 ms at 44.1 kHz.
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
    // With four channels, left is the first plus half of the third and fourth, right the second
    // plus the same halves, and both are divided by 2 to stay in range. For 0.1, 0.2, 0.3 and 0.4
    // that gives 0.45 / 2 = 0.225 and 0.55 / 2 = 0.275.
    for (const auto& c : cases) {
        Signal signal{44100, c.channels, {}};
        for (int f = 0; f < 1000; ++f) {
            for (int ch = 0; ch < c.channels; ++ch) {
                signal.samples.push_back(0.1F * static_cast<float>(ch + 1));
            }
        }
        const std::string path = folder.file(std::to_string(c.channels) + ".wav");
        // Written as floats, so that the levels are not rounded to 16 bits before the decoder gets
        // them.
        writeSongFile(path, signal, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto decoder = decodeAll(path);
        ASSERT_EQ(decoder->state(), State::Done) << decoder->failure();
        const auto song = decoder->song();
        // One 16-bit step is about 0.00003, so the tolerance allows for around three.
        EXPECT_NEAR(song->sample(500, 0) / 32768.0, c.left, 1e-4) << c.channels;
        EXPECT_NEAR(song->sample(500, 1) / 32768.0, c.right, 1e-4) << c.channels;
    }
}

TEST(SongDecoderTest, WhatCannotBeDecodedSaysWhatAndWhyAndLeavesNoSong) {
    TempFolder folder;
    // A fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    writeBytes(folder.file("noise.mp3"), noise);
    writeBytes(folder.file("empty.wav"), "");
    writeBytes(folder.file("notes.txt"), "C D E F G\n");
    // A directory whose name ends like a song's, so the name alone must not decide.
    std::filesystem::create_directory(folder.file("album.flac"));
    writeSongFile(folder.file("long.wav"), tone(440, 3.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSongFile(folder.file("whole.mp3"), tone(440, 3.0),
                  SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    writeCut(folder.file("whole.mp3"), folder.file("cut.mp3"), 0.01);
    writeSongFile(folder.file("whole.flac"), tone(440, 3.0), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    writeCut(folder.file("whole.flac"), folder.file("cut.flac"), 0.01);
    // A FIFO that a writer could feed for ever, and a device: neither is opened to wait.
    ASSERT_EQ(::mkfifo(folder.file("song.wav").c_str(), 0600), 0);
    const FifoReader reader(folder.file("song.wav"));
    // Reached through a link: the message must speak of the device behind it, and reading
    // /dev/zero would never come to an end.
    std::filesystem::create_symlink("/dev/zero", folder.file("zero.wav"));
    const struct {
        const char* file;
        SongLimits limits;
        const char* says;
    } cases[] = {
        {"noise.mp3", {}, "曲として読めません"},
        {"empty.wav", {}, "空のファイル"},
        {"notes.txt", {}, "曲として読めません"},
        {"album.flac", {}, "フォルダ"},
        {"missing.ogg", {}, "見つかりません"},
        {"song.wav", {}, "は曲のファイルではありません（FIFO）。"},
        {"zero.wav", {}, "は曲のファイルではありません（デバイス）。"},
        {"cut.mp3", {}, "は途中で切れているか、壊れています。"},
        {"cut.flac", {}, "は途中で切れているか、壊れています。"},
        {"long.wav", {2, std::int64_t{1} << 30}, "2秒までの曲"},
        {"long.wav", {600, 100000}, "メモリーに収まりません"},
    };
    // long.wav lasts three seconds and fails in two ways: once over a limit of 2 seconds with
    // plenty of room, once within 600 seconds but over the limit of 100000, which is reported as
    // memory.
    for (const auto& c : cases) {
        const auto decoder = decodeAll(folder.file(c.file), c.limits);
        EXPECT_EQ(decoder->state(), State::Failed) << c.file;
        EXPECT_FALSE(decoder->song()) << c.file;
        const std::string failure = decoder->failure();
        EXPECT_NE(failure.find(std::string("「") + c.file + "」"), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
        // libsndfile's guess at a file it could not read to the end of its headers.
        EXPECT_EQ(failure.find("regular file"), std::string::npos) << failure;
    }
}

// Short files that are no songs, or only the start of one: the message says in Japanese what
// the file is, never libsndfile's English guess.
TEST(SongDecoderTest, AShortFileSaysWhatItIsInJapanese) {
    TempFolder folder;
    const struct {
        const char* file;
        // The headers contain zero bytes, so those strings are built with an explicit length; from
        // a plain literal they would end at the first zero.
        std::string bytes;
        const char* says;
    } cases[] = {
        {"bogus.mp3", "not audio\n", "文字だけのファイル(テキスト)で、音が入っていません。"},
        {"シフトJIS.wav", "\x89\xb9\x8a\x79\x83\x81\x83\x82\r\n", "文字だけのファイル"},
        {"binary.mp3", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10),
         "音声ではないか、対応していない種類のファイルです。"},
        {"header.wav", std::string("RIFF\x24\0\0\0WAVE", 12),
         "は途中で切れているか、壊れています。（WAVのファイルとして読めませんでした）"},
        {"header.aiff", std::string("FORM\0\0\0\x02AIFF", 12), "（AIFFのファイルとして"},
        {"tag.mp3", std::string("ID3\x04\0\0\0\0\0\0", 10), "MP3のファイルとして"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeBytes(folder.file(c.file), c.bytes);
        const auto decoder = decodeAll(folder.file(c.file));
        EXPECT_EQ(decoder->state(), State::Failed);
        const std::string failure = decoder->failure();
        EXPECT_NE(failure.find(std::string("「") + c.file + "」"), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
        // The search covers the whole message, which includes the file's name, so no case above
        // may have one of these words in its name.
        for (const char* english : {"libsndfile", "file", "File", "Error", "error"}) {
            EXPECT_EQ(failure.find(english), std::string::npos) << failure;
        }
    }
}

TEST(SongDecoderTest, AFileTheUserMayNotReadSaysSo) {
    TempFolder folder;
    // Others may pass through the folder but not list it. The other user therefore gets as far as
    // the file, and the refusal is about the file itself.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_exec);
    const std::string path = folder.file("private.wav");
    writeSongFile(path, tone(440, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Takes reading away from the owner too, so the test also holds when it is not run by root and
    // the child stays the same user.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    EXPECT_EQ(failureForAnotherUser(path), "「private.wav」を読み取る権限がありません。");
}

struct CutCase {
    const char* name;
    const char* file;
    int format;
    double share;  // of the file's bytes left
    bool said;     // that it was cut short
};

class SongCutShortTest : public ::testing::TestWithParam<CutCase> {};

// A file that ends before its header says is played as far as it goes, and said; a whole one
// is not, though lossy formats end a little off their length.
TEST_P(SongCutShortTest, ASongThatEndsBeforeItsLengthSaysHowFarItWasRead) {
    const CutCase& c = GetParam();
    TempFolder folder;
    // The mask drops the container's bits and leaves the codec, which decides the rate.
    const int rate = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : 44100;
    // The full song gets another name, so that cutting never writes over its own source and the
    // notice can be matched against c.file.
    const std::string whole = folder.file(std::string("whole-") + c.file);
    writeSongFile(whole, tone(440, 20.0, rate), c.format);
    const std::string path = folder.file(c.file);
    writeCut(whole, path, c.share);

    const auto decoder = decodeAll(path);
    ASSERT_EQ(decoder->state(), State::Done) << decoder->failure();
    const auto song = decoder->song();
    ASSERT_TRUE(song);
    if (!c.said) {
        EXPECT_EQ(decoder->notice(), "");
        return;
    }
    // Half the bytes of a 20-second tone should give roughly 10 seconds. The bound of 15 makes
    // sure the total is what was read and not the length the header promised.
    EXPECT_LT(song->totalFrames(), 15 * rate);
    EXPECT_EQ(decoder->notice(), std::string("「") + c.file + "」は " +
                                     songFrameTimeText(song->totalFrames(), rate) +
                                     " までしか読めませんでした（ファイルが途中で切れているか、"
                                     "壊れています）。");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SongCutShortTest,
    ::testing::Values(
        CutCase{"CutFlac", "song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.5, true},
        CutCase{"CutMp3", "song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.5, true},
        CutCase{"WholeFlac", "song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0, false},
        CutCase{"WholeMp3", "song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1.0, false},
        CutCase{"WholeVorbis", "song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1.0, false},
        CutCase{"WholeOpus", "song.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A decoder's thread held after its first chunk, as one in a read that does not return.
struct HeldDecoding {
    // Set by the decoder's thread once the first chunk is in; the test waits for it before it
    // looks at the decoder.
    std::promise<void> firstChunk;
    std::promise<void> release;
    // Shared, so that the hook can carry its own copy. `release` has to be declared before it,
    // because members are initialized in that order.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> letGo;  // by the thread, as it ends
    std::shared_future<void> threadGone = letGo.get_future().share();

    // The hook refers to this object, so it must outlive the hook's last copy. A test has to set
    // `release` before this runs, and a decoder must be declared after the HeldDecoding so that it
    // is destroyed first; otherwise this can wait for ever.
    ~HeldDecoding() { threadGone.wait(); }

    SongDecoder::ChunkHook hook() {
        // Points to nothing and exists for its deleter, which runs even for a null pointer once
        // the last copy is gone. Copies of the hook share it, so `letGo` is set once, however
        // often the hook is copied.
        const std::shared_ptr<void> goesWithTheThread(nullptr,
                                                      [this](void*) { letGo.set_value(); });
        return [this, released = released, goesWithTheThread](std::int64_t decoded) {
            // Holds the thread at this exact count and lets later chunks pass; setting the promise
            // a second time would throw.
            if (decoded == SongDecoder::kFirstChunkFrames) {
                firstChunk.set_value();
                released.wait();
            }
        };
    }
};

TEST(SongDecoderTest, CancelStopsDecodingAndDropsTheSong) {
    TempFolder folder;
    const std::string wav = folder.file("whole.wav");
    writeSongFile(wav, tone(440, 5.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    HeldDecoding held;
    SongDecoder decoder(wav, {}, held.hook());
    held.firstChunk.get_future().wait();
    ASSERT_TRUE(decoder.song()) << "playable after the first chunk: " << decoder.failure();
    EXPECT_EQ(decoder.song()->decodedFrames(), SongDecoder::kFirstChunkFrames);
    EXPECT_EQ(decoder.state(), State::Decoding);
    EXPECT_GT(decoder.progress(), 0.0);
    EXPECT_LT(decoder.progress(), 0.1);

    // Cancelled while the thread is still held. Released first, it could decode the rest and end
    // as Done before the cancel arrived.
    decoder.cancel();
    held.release.set_value();
    decoder.wait();
    EXPECT_EQ(decoder.state(), State::Cancelled);
    EXPECT_FALSE(decoder.song());
}

// Whoever drops a decoder stuck in a read goes on at once; its thread ends by itself once the
// read returns, and lets go of what it decoded.
TEST(SongDecoderTest, DroppingADecoderStuckInAReadDoesNotWaitForIt) {
    TempFolder folder;
    const std::string wav = folder.file("whole.wav");
    writeSongFile(wav, tone(440, 5.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    HeldDecoding held;
    auto decoder = std::make_unique<SongDecoder>(wav, SongLimits{}, held.hook());
    held.firstChunk.get_future().wait();
    // A weak pointer, so that the test itself does not keep the song alive.
    const std::weak_ptr<Song> song = decoder->song();
    decoder.reset();  // waiting for the thread here would never return
    EXPECT_FALSE(song.expired()) << "the thread's while it reads";

    held.release.set_value();
    // This becomes ready when the last copy of the hook is destroyed, so the thread must let go of
    // the song no later than that for the next check to hold.
    held.threadGone.wait();
    EXPECT_TRUE(song.expired());
}

}  // namespace
}  // namespace kavrel::testing
