// What the audio thread may not do while it mixes the song: allocate. Every allocation of the
// process goes through the counting malloc below; while the song mixes, none may come.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "SongSignals.h"
#include "platform/StretchedSongSource.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {
thread_local bool counting = false;
thread_local int allocations = 0;

void* counted(void* block) {
    if (counting) {
        ++allocations;
    }
    return block;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) {
    return counted(__libc_calloc(count, size));
}
void* realloc(void* block, std::size_t size) {
    return counted(__libc_realloc(block, size));
}
void* memalign(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    *block = counted(__libc_memalign(alignment, size));
    return *block ? 0 : ENOMEM;
}
void free(void* block) {
    __libc_free(block);
}
}

namespace kavrel::testing {
namespace {

constexpr int kBlock = 512;

// Mixes `blocks` blocks and says how many allocations that took.
int allocationsWhileMixing(StretchedSongSource& source, std::vector<float>& out,
                           std::int64_t& streamFrame, int blocks) {
    allocations = 0;
    counting = true;
    for (int b = 0; b < blocks; ++b, streamFrame += kBlock) {
        source.mixInto(out.data(), kBlock, streamFrame);
    }
    counting = false;
    return allocations;
}

TEST(SongAudioThreadTest, MixingAllocatesNothingThroughSeeksSpeedsAndLoops) {
    const Signal signal = tone(440, 4.0);
    auto song = std::make_shared<Song>(signal.rate, signal.frames(), signal.frames());
    song->append(signal.samples.data(), signal.frames());
    song->finish();
    StretchedSongSource source(song, 48000, kBlock);
    std::vector<float> out(2 * kBlock);
    std::int64_t streamFrame = 0;
    SongTransport& transport = source.transport();

    transport.setPlaying(true);
    EXPECT_EQ(allocationsWhileMixing(source, out, streamFrame, 50), 0) << "playing";
    source.setSpeedPercent(50);
    EXPECT_EQ(allocationsWhileMixing(source, out, streamFrame, 50), 0) << "at a new speed";
    source.seek(44100);
    EXPECT_EQ(allocationsWhileMixing(source, out, streamFrame, 50), 0) << "after a seek";
    transport.setLoop(50000, 52000, true);
    EXPECT_EQ(allocationsWhileMixing(source, out, streamFrame, 200), 0) << "looping";
    transport.setPlaying(false);
    EXPECT_EQ(allocationsWhileMixing(source, out, streamFrame, 10), 0) << "paused";
    transport.setLoopOn(false);
    transport.setPlaying(true);
    source.setSpeedPercent(100);
    EXPECT_EQ(allocationsWhileMixing(source, out, streamFrame, 400), 0) << "to the end";
    EXPECT_TRUE(source.ended());
}

}  // namespace
}  // namespace kavrel::testing
