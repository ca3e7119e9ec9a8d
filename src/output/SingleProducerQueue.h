#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace kavrel {

// A fixed ring between one producing and one consuming thread, neither of which ever waits or
// allocates: the way messages reach the audio thread.
template <typename Item, std::size_t Capacity>
class SingleProducerQueue {
  public:
    // Producer: false when the ring is full.
    bool push(const Item& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity) {
            return false;
        }
        items_[tail % Capacity] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest item, left in the ring; null when it is empty.
    const Item* front() const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return &items_[head % Capacity];
    }

    // Consumer: drops the item front() gave.
    void pop() {
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

  private:
    std::array<Item, Capacity> items_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

}  // namespace kavrel
