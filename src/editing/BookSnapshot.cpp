#include "BookSnapshot.h"

#include <algorithm>

namespace kavrel {

BookSnapshot::BookSnapshot() : phrases_(std::make_shared<const Phrases>()) {}

BookSnapshot BookSnapshot::of(const PhraseBook& book, const BookSnapshot& previous) {
    if (book.revision() == previous.revision_) {
        return previous;
    }
    const Phrases& earlier = *previous.phrases_;
    Phrases phrases;
    phrases.reserve(static_cast<std::size_t>(book.size()));
    for (std::size_t i = 0; i < static_cast<std::size_t>(book.size()); ++i) {
        const Phrase& phrase = book.phrases()[i];
        const bool kept = i < earlier.size() && *earlier[i] == phrase;
        phrases.push_back(kept ? earlier[i] : std::make_shared<const Phrase>(phrase));
    }
    BookSnapshot snapshot;
    snapshot.phrases_ = std::make_shared<const Phrases>(std::move(phrases));
    snapshot.revision_ = book.revision();
    return snapshot;
}

bool BookSnapshot::operator==(const BookSnapshot& other) const {
    if (phrases_ == other.phrases_) {
        return true;
    }
    return std::equal(phrases_->begin(), phrases_->end(), other.phrases_->begin(),
                      other.phrases_->end(),
                      [](const auto& a, const auto& b) { return a == b || *a == *b; });
}

void BookSnapshot::restoreInto(PhraseBook& book) const {
    book.clear();
    for (const auto& phrase : *phrases_) {
        book.append(*phrase);
    }
}

}  // namespace kavrel
