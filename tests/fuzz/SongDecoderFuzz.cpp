// Fuzz target for the song decoder: any bytes, as a regular file, through the decoder's own
// opening, libsndfile, the checks on rate, channels and length, the mix to two channels and
// the limits. Decoding must end (done, or failed with a message in the user's words) without
// a crash, and what it keeps must be a whole song within the limits.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SongDecoder.h"

namespace {

using kavrel::Song;
using kavrel::SongDecoder;
using kavrel::SongDecoding;

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Small enough that whatever a few bytes of FLAC expand to decodes in a moment.
constexpr kavrel::SongLimits kLimits{10, std::int64_t{4} << 20};

// One file in memory for every input, opened by its name as a user's song is.
int songFile() {
    static const int fd = memfd_create("song", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = songFile();
    require(fd >= 0);
    require(ftruncate(fd, 0) == 0);
    require(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));

    SongDecoder decoder("/proc/self/fd/" + std::to_string(fd), kLimits);
    decoder.wait();
    const SongDecoding::State state = decoder.state();
    const std::shared_ptr<Song> song = decoder.song();
    if (state == SongDecoding::State::Failed) {
        const std::string failure = decoder.failure();
        require(!song);
        require(!failure.empty());
        // In the user's words: the file named, no libsndfile guess on its own.
        require(failure.find("「") != std::string::npos);
        require(failure.find("regular file") == std::string::npos);
        require(decoder.notice().empty());
        return 0;
    }
    require(state == SongDecoding::State::Done);
    require(decoder.failure().empty());
    require(song && song->isComplete());
    require(song->sampleRate() >= 8000 && song->sampleRate() <= 192000);
    require(song->totalFrames() > 0);
    require(song->totalFrames() <= kLimits.maxSeconds * song->sampleRate());
    require(song->totalFrames() * Song::kChannels * 2 <= kLimits.maxSampleBytes);
    std::vector<float> last(Song::kChannels);
    song->read(song->totalFrames() - 1, 1, last.data());
    return 0;
}
