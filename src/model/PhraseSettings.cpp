/*
 * Turns the four lead-in boxes into one rest length: half and eighth ticked give 8 + 2 = 10.
 */
#include "PhraseSettings.h"

#include <cstddef>

namespace kavrel {

int leadInRest(const PhraseSettings& phrase) {
    const int weights[4] = {8, 4, 2, 1};
    int rest = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (phrase.leadInBoxes[i]) {
            rest += weights[i];
        }
    }
    return rest;
}

}  // namespace kavrel
