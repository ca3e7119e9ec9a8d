#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TextLines.h"

namespace kavrel {

// One stored phrase: its name (shown in the phrase list) and its phrase lines, from
// "MINIMUMONPU" to "END", as the phrase file holds them.
struct Phrase {
    std::string name;
    TextLines lines;
    bool operator==(const Phrase&) const = default;
};

// The phrases of the current work in phrase order. Name and lines live in one entry, so the
// phrase list and the phrase store can never fall out of step. A phrase holds any number of
// lines: moving and overwriting always act on the whole phrase.
//
// Each phrase is shared and never changed in place (a change puts a new one in its entry), so
// the undo history and the window keep the book as it was by copying pointers: with ten
// thousand phrases of a thousand lines, storing or moving one stays as cheap as with ten.
class PhraseBook {
  public:
    using Entry = std::shared_ptr<const Phrase>;
    using Entries = std::vector<Entry>;

    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    const Phrase& at(int index) const { return *entries_.at(static_cast<std::size_t>(index)); }
    const Entries& entries() const { return entries_; }
    // A copy of every phrase, in order (to compare books; walk entries() to read one).
    std::vector<Phrase> phrases() const {
        std::vector<Phrase> copies;
        copies.reserve(entries_.size());
        for (const Entry& entry : entries_) {
            copies.push_back(*entry);
        }
        return copies;
    }
    // A stamp that every change renews and a copy keeps: two books with the same stamp hold
    // the same phrases, so the undo history sees a change without comparing the phrases.
    uint64_t revision() const { return revision_; }

    // True when some phrase carries exactly this name (same characters, same case).
    bool hasName(const std::string& name) const {
        for (const Entry& entry : entries_) {
            if (entry->name == name) {
                return true;
            }
        }
        return false;
    }

    void clear() {
        entries_.clear();
        renew();
    }
    void append(Phrase phrase) {
        entries_.push_back(std::make_shared<const Phrase>(std::move(phrase)));
        renew();
    }
    void replace(int index, Phrase phrase) {
        entries_.at(static_cast<std::size_t>(index)) =
            std::make_shared<const Phrase>(std::move(phrase));
        renew();
    }
    // Swaps phrases `index` and `index + 1`.
    void swapWithNext(int index) {
        std::swap(entries_.at(static_cast<std::size_t>(index)),
                  entries_.at(static_cast<std::size_t>(index) + 1));
        renew();
    }
    void removeLast() {
        entries_.pop_back();
        renew();
    }
    // Puts back entries taken from this book earlier at `revision`, the stamp they had then.
    void restore(Entries entries, uint64_t revision) {
        entries_ = std::move(entries);
        revision_ = revision;
    }

  private:
    // Stamps come from one counter for every book, so no two states ever share one.
    void renew() {
        static std::atomic<uint64_t> lastStamp{0};
        revision_ = ++lastStamp;
    }

    Entries entries_;
    uint64_t revision_ = 0;  // 0: the empty book nothing has changed yet
};

}  // namespace kavrel
