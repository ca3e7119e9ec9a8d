#pragma once

namespace kavrel {

// What a stage of the character-key handler did with a typed character. A stage records its
// decision before it does the work, so a key that fails half-way still stays consumed.
enum class KeyOutcome {
    Pass,      // not this stage's key: the later stages look at it
    Consumed,  // handled; no later stage and no control sees it
    Stop,      // the handler ends here, and the focused control still receives the character
};

}  // namespace kavrel
