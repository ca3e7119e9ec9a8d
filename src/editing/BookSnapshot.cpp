#include "BookSnapshot.h"

namespace kavrel {

BookSnapshot BookSnapshot::of(const PhraseBook& book, const BookSnapshot& previous) {
    if (book.revision() == previous.revision_) {
        return previous;
    }
    BookSnapshot snapshot;
    snapshot.phrases_ = {book.phrases(), previous.phrases_};
    snapshot.revision_ = book.revision();
    return snapshot;
}

void BookSnapshot::restoreInto(PhraseBook& book) const {
    book.clear();
    for (Phrase& phrase : phrases_.values()) {
        book.append(std::move(phrase));
    }
}

}  // namespace kavrel
