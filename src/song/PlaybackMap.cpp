#include "song/PlaybackMap.h"

namespace kavrel {

void PlaybackMap::add(const Piece& piece) {
    const std::uint64_t index = written_.load(std::memory_order_relaxed);
    Slot& slot = slots_[index % kCapacity];
    slot.streamFrame.store(piece.streamFrame, std::memory_order_relaxed);
    slot.songFrame.store(piece.songFrame, std::memory_order_relaxed);
    slot.songPerStream.store(piece.songPerStream, std::memory_order_relaxed);
    slot.pass.store(piece.pass, std::memory_order_relaxed);
    written_.store(index + 1, std::memory_order_release);
}

PlaybackMap::Piece PlaybackMap::readSlot(std::uint64_t index) const {
    const Slot& slot = slots_[index % kCapacity];
    return {slot.streamFrame.load(std::memory_order_relaxed),
            slot.songFrame.load(std::memory_order_relaxed),
            slot.songPerStream.load(std::memory_order_relaxed),
            slot.pass.load(std::memory_order_relaxed)};
}

bool PlaybackMap::stillHeld(std::uint64_t index) const {
    // Whatever was read before this point came from slots the writer had not yet reused.
    std::atomic_thread_fence(std::memory_order_acquire);
    // The writer may be filling slot `index` again as soon as it has written index + kCapacity.
    return written_.load(std::memory_order_relaxed) < index + kCapacity;
}

std::optional<double> PlaybackMap::songFrameAt(std::int64_t streamFrame) const {
    const std::optional<Heard> heard = heardAt(streamFrame);
    return heard ? std::optional<double>(heard->songFrame) : std::nullopt;
}

std::optional<PlaybackMap::Heard> PlaybackMap::heardAt(std::int64_t streamFrame) const {
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    const std::uint64_t oldest = written > kCapacity ? written - kCapacity : 0;
    // Newest first: the frame being heard is a few blocks behind the last one rendered.
    for (std::uint64_t index = written; index > oldest; --index) {
        const Piece piece = readSlot(index - 1);
        if (!stillHeld(index - 1)) {
            return std::nullopt;  // the audio thread went round the whole ring meanwhile
        }
        if (piece.streamFrame <= streamFrame) {
            return Heard{piece.songFrame + static_cast<double>(streamFrame - piece.streamFrame) *
                                               piece.songPerStream,
                         piece.pass};
        }
    }
    return std::nullopt;
}

std::optional<PlaybackMap::Piece> PlaybackMap::latest() const {
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    if (written == 0) {
        return std::nullopt;
    }
    const Piece piece = readSlot(written - 1);
    if (!stillHeld(written - 1)) {
        return std::nullopt;
    }
    return piece;
}

}  // namespace kavrel
