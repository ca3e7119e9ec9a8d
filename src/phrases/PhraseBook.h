#pragma once

#include <string>
#include <vector>

namespace kavrel {

// One stored phrase: its name (shown in the phrase list) and its phrase lines, from
// "MINIMUMONPU" to "END", as the phrase file holds them.
struct Phrase {
    std::string name;
    std::vector<std::string> lines;
    bool operator==(const Phrase&) const = default;
};

// The phrases of the current work in phrase order. Name and lines live in one entry, so the
// phrase list and the phrase store can never fall out of step.
class PhraseBook {
  public:
    int size() const { return static_cast<int>(phrases_.size()); }
    bool empty() const { return phrases_.empty(); }
    const Phrase& at(int index) const { return phrases_.at(static_cast<std::size_t>(index)); }
    const std::vector<Phrase>& phrases() const { return phrases_; }

    void clear() { phrases_.clear(); }
    void append(Phrase phrase) { phrases_.push_back(std::move(phrase)); }
    void replace(int index, Phrase phrase) {
        phrases_.at(static_cast<std::size_t>(index)) = std::move(phrase);
    }

  private:
    std::vector<Phrase> phrases_;
};

}  // namespace kavrel
