#pragma once

#include <string>

#include "PhraseFileLimits.h"

namespace kavrel {

// The phrase file a work was opened from when it was not opened whole: "ファイル保存" asks
// before it replaces that file, which still holds what the work lacks.
struct IncompleteSource {
    std::string path;        // the file's canonical path; empty when the work is whole
    bool partly = false;     // reading stopped at a fault: later phrases were not opened
    bool undecoded = false;  // bytes that could not be decoded became U+FFFD

    bool operator==(const IncompleteSource&) const = default;
};

// The work against its phrase file.
struct WorkFileState {
    bool unsaved = false;  // the phrase book changed since the phrase file was written
    IncompleteSource openedFrom;
    PhraseFileLimits limits = kPhraseFileLimits;  // what a save may write and an open read
};

}  // namespace kavrel
