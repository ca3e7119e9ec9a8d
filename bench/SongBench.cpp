// A song as the user opens it: a five-minute MP3, made here through libsndfile, decoded in the
// background — the time until it can play (the first chunk in) and until it is all in, and the
// process's peak memory — then its playback at 50 % and at 100 % speed through Rubber Band: CPU
// time of one core per second of sound. bench_song [seconds of the song, 300 by default]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChordSong.h"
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
    bench::writeChordSong(path, seconds, 44100);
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
