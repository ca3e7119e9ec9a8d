#pragma once

#include <cstdint>

#include "../model/PhraseBook.h"
#include "SharedValues.h"

namespace kavrel {

// The phrase book as the undo history keeps it: a shared list of its phrases, taken again only
// when the book's revision says it changed.
class BookSnapshot {
  public:
    BookSnapshot() = default;  // the empty book

    // The book as it is now; `previous` itself when the book has not changed since.
    static BookSnapshot of(const PhraseBook& book, const BookSnapshot& previous);

    // The same phrases in the same order.
    bool operator==(const BookSnapshot& other) const { return phrases_ == other.phrases_; }

    // Puts these phrases into `book`, in place of what it holds.
    void restoreInto(PhraseBook& book) const;

  private:
    SharedList<Phrase> phrases_;
    uint64_t revision_ = 0;  // the book's revision when it was taken
};

}  // namespace kavrel
