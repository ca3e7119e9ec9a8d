#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace kavrel {

// Which song frame is heard at which stream frame, as the song's source rendered it: a run of
// straight pieces, each from a stream frame on, at a song frame moving by `songPerStream`
// song frames every stream frame (0 while paused or waiting for decoding; a loop's jump or a
// seek starts a new piece). Song frames are at the song's own rate, so they read as song time
// at 100 % whatever the speed. Each piece carries the pass it belongs to: the count of the
// song's jumps (a loop going back to A, a seek) before it, so that two frames heard in the
// same pass were heard one after the other with nothing skipped or repeated between them.
//
// The audio thread adds pieces; the window thread asks about the recent past without a lock:
// the pieces are a ring of atomics, and a reader checks that what it read was not overwritten.
class PlaybackMap {
  public:
    static constexpr int kCapacity = 4096;

    struct Piece {
        std::int64_t streamFrame = 0;
        double songFrame = 0;
        double songPerStream = 0;
        std::uint32_t pass = 0;
    };

    // A song frame as it was heard, and the pass it was heard in.
    struct Heard {
        double songFrame = 0;
        std::uint32_t pass = 0;
    };

    // Audio side: the song from `streamFrame` on; stream frames only grow from piece to piece.
    void add(const Piece& piece);
    // Forgets every piece (a new stream); not while the audio thread adds.
    void clear() { written_.store(0, std::memory_order_release); }

    // Window side. The song frame heard at `streamFrame`, carried on past the last piece;
    // nothing before the oldest piece kept or before any.
    std::optional<double> songFrameAt(std::int64_t streamFrame) const;
    std::optional<Heard> heardAt(std::int64_t streamFrame) const;
    std::optional<Piece> latest() const;

  private:
    struct Slot {
        std::atomic<std::int64_t> streamFrame{0};
        std::atomic<double> songFrame{0};
        std::atomic<double> songPerStream{0};
        std::atomic<std::uint32_t> pass{0};
    };

    Piece readSlot(std::uint64_t index) const;
    bool stillHeld(std::uint64_t index) const;

    std::array<Slot, kCapacity> slots_;
    std::atomic<std::uint64_t> written_{0};
};

}  // namespace kavrel
