#pragma once

#include <cstddef>

namespace kavrel {

// How large a phrase file may be: the reader refuses a larger one before reading it, and a
// save refuses to write one, so whatever is saved can be opened again. Lines are counted as
// lines: CR LF ends one line.
struct PhraseFileLimits {
    std::size_t bytes = 0;
    std::size_t lines = 0;
};

// A work of ten thousand phrases of 170 rows is about 59 MB and 12 million lines; these leave
// a third more. Opening a file at the limits holds its bytes, its decoded text and the phrases
// (four bytes a line besides the text) at once: about 300 MB at the most.
inline constexpr PhraseFileLimits kPhraseFileLimits{96u << 20, 16'000'000};

}  // namespace kavrel
