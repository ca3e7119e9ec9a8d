#pragma once

#include <atomic>
#include <cstdint>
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
class PhraseBook {
  public:
    int size() const { return static_cast<int>(phrases_.size()); }
    bool empty() const { return phrases_.empty(); }
    const Phrase& at(int index) const { return phrases_.at(static_cast<std::size_t>(index)); }
    const std::vector<Phrase>& phrases() const { return phrases_; }
    // A stamp that every change renews and a copy keeps: two books with the same stamp hold
    // the same phrases, so the undo history sees a change without comparing the phrases.
    uint64_t revision() const { return revision_; }

    // True when some phrase carries exactly this name (same characters, same case).
    bool hasName(const std::string& name) const {
        for (const auto& phrase : phrases_) {
            if (phrase.name == name) {
                return true;
            }
        }
        return false;
    }

    void clear() {
        phrases_.clear();
        renew();
    }
    void append(Phrase phrase) {
        phrases_.push_back(std::move(phrase));
        renew();
    }
    void replace(int index, Phrase phrase) {
        phrases_.at(static_cast<std::size_t>(index)) = std::move(phrase);
        renew();
    }
    // Swaps phrases `index` and `index + 1`.
    void swapWithNext(int index) {
        std::swap(phrases_.at(static_cast<std::size_t>(index)),
                  phrases_.at(static_cast<std::size_t>(index) + 1));
        renew();
    }
    void removeLast() {
        phrases_.pop_back();
        renew();
    }

  private:
    // Stamps come from one counter for every book, so no two states ever share one.
    void renew() {
        static std::atomic<uint64_t> lastStamp{0};
        revision_ = ++lastStamp;
    }

    std::vector<Phrase> phrases_;
    uint64_t revision_ = 0;  // 0: the empty book nothing has changed yet
};

}  // namespace kavrel
