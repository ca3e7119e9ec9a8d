#pragma once

#include "PhraseBook.h"
#include "WorkSettings.h"

namespace kavrel {

// A work as its phrase file holds it: the work settings and the stored phrases.
struct Work {
    WorkSettings settings;
    PhraseBook phrases;
};

}  // namespace kavrel
