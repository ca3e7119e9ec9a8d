// Writes the song decoder fuzz target's first corpus into the folder given: a few frames of a
// tone in each format libsndfile reads for a song, each file a few kilobytes at most.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Seed {
    const char* name;
    int format;
    int rate;
    int channels;
};

// Mono, stereo and more channels, integers and floats, lossless and lossy.
constexpr Seed kSeeds[] = {
    {"pcm16-mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1},
    {"float-3ch.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 3},
    {"pcm24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 48000, 2},
    {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
    {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
    {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1},
    {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1},
};
constexpr int kFrames = 1200;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    int failed = 0;
    for (const Seed& seed : kSeeds) {
        SF_INFO info{};
        info.samplerate = seed.rate;
        info.channels = seed.channels;
        info.format = seed.format;
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
            ++failed;
            continue;
        }
        std::vector<float> samples(static_cast<std::size_t>(kFrames) * seed.channels);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.5F * std::sin(0.05F * static_cast<float>(i / seed.channels));
        }
        sf_writef_float(file, samples.data(), kFrames);
        sf_close(file);
    }
    return failed == 0 ? 0 : 1;
}
