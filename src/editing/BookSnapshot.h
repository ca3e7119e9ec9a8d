#pragma once

#include <memory>
#include <vector>

#include "../phrases/PhraseBook.h"

namespace kavrel {

// The phrase book as the undo history keeps it. Snapshots share their phrases: a step that
// stores one phrase into a book of thousands holds that phrase and a list of pointers, and a
// step that leaves the book alone holds nothing of its own.
class BookSnapshot {
  public:
    BookSnapshot();  // the empty book

    // The book as it is now. Phrases that `previous` holds at the same place are shared; when
    // the book has not changed since `previous` was taken, `previous` is all it takes.
    static BookSnapshot of(const PhraseBook& book, const BookSnapshot& previous);

    // The same phrases in the same order.
    bool operator==(const BookSnapshot& other) const;

    // Puts these phrases into `book`, in place of what it holds.
    void restoreInto(PhraseBook& book) const;

  private:
    using Phrases = std::vector<std::shared_ptr<const Phrase>>;

    std::shared_ptr<const Phrases> phrases_;
    uint64_t revision_ = 0;  // the book's revision when it was taken
};

}  // namespace kavrel
