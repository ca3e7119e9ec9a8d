#include "BookSnapshot.h"

#include <algorithm>

namespace kavrel {

BookSnapshot BookSnapshot::of(const PhraseBook& book, const BookSnapshot& previous) {
    if (book.revision() == previous.revision_) {
        return previous;
    }
    BookSnapshot snapshot;
    snapshot.entries_ = std::make_shared<const PhraseBook::Entries>(book.entries());
    snapshot.revision_ = book.revision();
    return snapshot;
}

bool BookSnapshot::operator==(const BookSnapshot& other) const {
    // Phrases are never changed in place: only entries that differ need their content compared
    // (a phrase stored over itself unchanged is no change).
    return entries_ == other.entries_ ||
           std::equal(entries_->begin(), entries_->end(), other.entries_->begin(),
                      other.entries_->end(),
                      [](const auto& a, const auto& b) { return a == b || *a == *b; });
}

void BookSnapshot::restoreInto(PhraseBook& book) const {
    book.restore(*entries_, revision_);
}

}  // namespace kavrel
