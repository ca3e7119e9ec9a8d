// What the audio thread may not do while it mixes the song: allocate. Every allocation of the
// process goes through the counting malloc below; while the song mixes, none may come.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "SongSignals.h"
#include "platform/StretchedSongSource.h"

extern "C" {
// glibc's own entry points to its allocator. The wrappers below must use these, since calling
// malloc by its usual name would lead back into the wrapper without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {
// Per thread, so allocations made by other threads during the mixing are not charged to it.
thread_local bool counting = false;
thread_local int allocations = 0;

// Counts calls, not bytes: a failed allocation or a realloc that stays in place counts as one too.
void* counted(void* block) {
    if (counting) {
        ++allocations;
    }
    return block;
}
}  // namespace

extern "C" {
// Defined in the program itself, this takes the place of libc's malloc. The standard library's
// operator new calls malloc, so growing vectors and new objects are counted as well.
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
// Reports failure by its return value, not through errno.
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
    // Counting is on for the loop alone, so a step's action may allocate before it. The stream
    // frame carries on from step to step: 50 blocks move it by 50 * 512 = 25600 frames.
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

    const struct {
        const char* what;
        std::function<void()> action;
        int blocks;
    } steps[] = {
        {"playing", [&] { transport.setPlaying(true); }, 50},
        {"at half speed", [&] { source.setSpeedPercent(50); }, 50},
        {"at 75 %", [&] { source.setSpeedPercent(75); }, 50},
        {"after a seek", [&] { source.seek(44100); }, 50},
        {"at 95 %", [&] { source.setSpeedPercent(95); }, 50},
        {"looping", [&] { transport.setLoop(50000, 52000, true); }, 200},
        {"paused", [&] { transport.setPlaying(false); }, 10},
        {"to the end",
         [&] {
             // The loop has to go off, or the song would never end. 400 blocks are 204800 frames,
             // about 4.27 s at 48 kHz, enough for the four-second song at full speed from wherever
             // it stands.
             transport.setLoopOn(false);
             transport.setPlaying(true);
             source.setSpeedPercent(100);
         },
         400},
    };
    for (const auto& step : steps) {
        step.action();
        EXPECT_EQ(allocationsWhileMixing(source, out, streamFrame, step.blocks), 0) << step.what;
    }
    EXPECT_TRUE(source.ended());
}

}  // namespace
}  // namespace kavrel::testing
