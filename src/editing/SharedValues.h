#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace kavrel {

// A value that the undo history's states share for as long as it stays the same.
template <typename T>
class SharedValue {
  public:
    SharedValue() : value_(std::make_shared<const T>()) {}
    // `now`, sharing `previous` when it holds the same.
    SharedValue(const T& now, const SharedValue& previous)
        : value_(*previous.value_ == now ? previous.value_ : std::make_shared<const T>(now)) {}

    const T& operator*() const { return *value_; }
    bool operator==(const SharedValue& other) const {
        return value_ == other.value_ || *value_ == *other.value_;
    }

  private:
    std::shared_ptr<const T> value_;
};

// A list as the undo history keeps it: its items are shared with the list it was taken after,
// so a state that changed one melody row or one phrase holds that item and a list of
// pointers, and a state that changed nothing holds nothing of its own.
template <typename T>
class SharedList {
  public:
    SharedList() : items_(std::make_shared<const Items>()) {}

    // `now`, sharing the items `previous` holds at the same place, counted from the start or
    // from the end (an item inserted or removed shifts the ones after it).
    SharedList(const std::vector<T>& now, const SharedList& previous) : items_(previous.items_) {
        const Items& earlier = *previous.items_;
        if (std::equal(now.begin(), now.end(), earlier.begin(), earlier.end(),
                       [](const T& item, const auto& kept) { return item == *kept; })) {
            return;
        }
        const std::ptrdiff_t shift = std::ssize(earlier) - std::ssize(now);
        const auto sameAt = [&](std::ptrdiff_t at, const T& item) {
            return at >= 0 && at < std::ssize(earlier) &&
                   *earlier[static_cast<std::size_t>(at)] == item;
        };
        Items items;
        items.reserve(now.size());
        for (std::ptrdiff_t i = 0; i < std::ssize(now); ++i) {
            const T& item = now[static_cast<std::size_t>(i)];
            if (sameAt(i, item)) {
                items.push_back(earlier[static_cast<std::size_t>(i)]);
            } else if (sameAt(i + shift, item)) {
                items.push_back(earlier[static_cast<std::size_t>(i + shift)]);
            } else {
                items.push_back(std::make_shared<const T>(item));
            }
        }
        items_ = std::make_shared<const Items>(std::move(items));
    }

    std::vector<T> values() const {
        std::vector<T> result;
        result.reserve(items_->size());
        for (const auto& item : *items_) {
            result.push_back(*item);
        }
        return result;
    }

    // The same items in the same order.
    bool operator==(const SharedList& other) const {
        return items_ == other.items_ ||
               std::equal(items_->begin(), items_->end(), other.items_->begin(),
                          other.items_->end(),
                          [](const auto& a, const auto& b) { return a == b || *a == *b; });
    }

  private:
    using Items = std::vector<std::shared_ptr<const T>>;

    std::shared_ptr<const Items> items_;
};

}  // namespace kavrel
