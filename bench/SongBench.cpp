// A song as the user opens it: a five-minute MP3, made here through libsndfile, decoded in the
// background — the time until it can play (the first chunk in) and until it is all in, and the
// process's peak memory — then its playback at 50 % and at 100 % speed through Rubber Band: CPU
// time of one core per second of sound. bench_song [seconds of the song, 300 by default]
#include <sndfile.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/SongDecoder.h"
#include "platform/StretchedSongSource.h"

namespace {

using namespace kavrel;
using Clock = std::chrono::steady_clock;

// Peak and current resident memory in MB, from /proc/self/status.
std::pair<double, double> residentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double peak = 0;
    double now = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> peak;
        } else if (key == "VmRSS:") {
            status >> now;
        }
    }
    return {peak / 1024, now / 1024};
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Chords that change every half second, written a second at a time so that the bench itself
// never holds the whole song.
void writeSong(const std::string& path, int seconds, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    // 160 kbit/s or so, constant: a common MP3 rather than libsndfile's lean default.
    int mode = SF_BITRATE_MODE_CONSTANT;
    double level = 0.5;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    std::vector<float> second(static_cast<std::size_t>(rate) * 2);
    const double roots[] = {220.0, 246.9, 261.6, 293.7, 329.6, 349.2, 392.0};
    for (int s = 0; s < seconds; ++s) {
        for (int f = 0; f < rate; ++f) {
            const double t = s + static_cast<double>(f) / rate;
            const double root = roots[static_cast<int>(t * 2) % 7];
            const double v = 0.2 * (std::sin(2 * std::numbers::pi * root * t) +
                                    std::sin(2 * std::numbers::pi * root * 1.25 * t) +
                                    std::sin(2 * std::numbers::pi * root * 1.5 * t));
            second[static_cast<std::size_t>(f) * 2] = static_cast<float>(v);
            second[static_cast<std::size_t>(f) * 2 + 1] = static_cast<float>(v * 0.8);
        }
        sf_writef_float(file, second.data(), rate);
    }
    sf_close(file);
}

// CPU seconds of this thread per second of sound, playing `seconds` of the song at
// `speedPercent` into a 48 kHz stream in blocks of 512 frames.
double cpuPerSecond(const std::shared_ptr<Song>& song, int speedPercent, int seconds) {
    constexpr int kStreamRate = 48000;
    constexpr int kBlock = 512;
    StretchedSongSource source(song, kStreamRate, kBlock);
    source.setSpeedPercent(speedPercent);
    source.transport().setPlaying(true);
    std::vector<float> out(kBlock * 2);
    const double start = threadCpuSeconds();
    const std::int64_t frames = std::int64_t{seconds} * kStreamRate;
    for (std::int64_t at = 0; at < frames; at += kBlock) {
        std::fill(out.begin(), out.end(), 0.0F);
        source.mixInto(out.data(), kBlock, at);
    }
    return (threadCpuSeconds() - start) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
    const std::string path =
        (std::filesystem::temp_directory_path() / "kavrel-bench-song.mp3").string();
    writeSong(path, seconds, 44100);
    const auto [peakBefore, before] = residentMb();
    std::printf("song: %d s of 44.1 kHz stereo MP3, %.1f MB; resident before opening %.1f MB\n",
                seconds, static_cast<double>(std::filesystem::file_size(path)) / (1 << 20), before);

    const auto opened = Clock::now();
    SongDecoder decoder(path, {});
    while (!decoder.song() && decoder.state() == SongDecoding::State::Decoding) {
        std::this_thread::yield();
    }
    const double playable = secondsSince(opened);
    decoder.wait();
    const double decoded = secondsSince(opened);
    if (decoder.state() != SongDecoding::State::Done) {
        std::fprintf(stderr, "%s\n", decoder.failure().c_str());
        return 1;
    }
    const auto song = decoder.song();
    const auto [peak, now] = residentMb();
    std::printf("open to playable (first chunk in): %.1f ms\n", playable * 1000);
    std::printf("open to fully decoded: %.2f s (%.0fx real time)\n", decoded, seconds / decoded);
    std::printf("samples kept: %.1f MB; resident %.1f MB, peak %.1f MB (%.1f MB before opening)\n",
                static_cast<double>(song->decodedFrames()) * 4 / (1 << 20), now, peak, peakBefore);

    // What the window thread spends: making the source, and readying a stretcher for a seek.
    const auto made = Clock::now();
    StretchedSongSource source(song, 48000, 512);
    const double making = secondsSince(made);
    std::vector<double> seeks;
    for (int i = 0; i < 20; ++i) {
        const auto sought = Clock::now();
        source.seek(static_cast<std::int64_t>(i) * 44100 * 7 % song->decodedFrames());
        seeks.push_back(secondsSince(sought));
        std::vector<float> block(1024);
        source.mixInto(block.data(), 512, i * 512);  // takes the handover
    }
    std::sort(seeks.begin(), seeks.end());
    std::printf(
        "window thread: making the source %.1f ms, a seek %.1f ms (median of 20, max %.1f)\n",
        making * 1000, seeks[10] * 1000, seeks.back() * 1000);

    const int playSeconds = std::min(seconds, 60);
    for (const int speed : {50, 100}) {
        const double cpu = cpuPerSecond(song, speed, playSeconds);
        std::printf("playing at %d %%: %.1f %% of one core (%d s of sound)\n", speed, cpu * 100,
                    playSeconds);
    }
    std::printf("peak resident after playing: %.1f MB\n", residentMb().first);
    std::filesystem::remove(path);
    return 0;
}
