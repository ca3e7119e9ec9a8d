#pragma once

#include <cstdint>
#include <memory>

#include "../model/PhraseBook.h"

namespace kavrel {

// The phrase book as the undo history keeps it: the book's shared phrases, taken again only
// when the book's revision says it changed. A snapshot holds pointers, never phrases of its own.
class BookSnapshot {
  public:
    BookSnapshot() = default;  // the empty book

    // The book as it is now; `previous` itself when the book has not changed since.
    static BookSnapshot of(const PhraseBook& book, const BookSnapshot& previous);

    // The same phrases in the same order.
    bool operator==(const BookSnapshot& other) const;

    // Puts these phrases into `book`, in place of what it holds.
    void restoreInto(PhraseBook& book) const;

  private:
    // Shared between the snapshots of one revision: an unchanged book costs one pointer.
    std::shared_ptr<const PhraseBook::Entries> entries_ =
        std::make_shared<const PhraseBook::Entries>();
    uint64_t revision_ = 0;  // the book's revision when it was taken
};

}  // namespace kavrel
