#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavrel {

// What the program guessed of one tapped note's pitch from the song. A row is known by its tap
// time, which stays with it when rows before it come and go.
struct PitchGuess {
    enum class State : std::uint8_t {
        Waiting,    // analysed before the song's pitches were heard: the pitch is still open
        Suggested,  // holds a candidate the user has not touched
        Users,      // the user set the pitch: never suggested over
    };

    std::uint32_t tapMs = 0;
    State state = State::Waiting;
    // The note number the row held when the guess last set or saw it: a row that holds another
    // now was changed by the user.
    std::string noteNumber;
    std::vector<int> candidates;  // best first, up to three
    int shown = 0;                // the candidate the row holds
    double confidence = 0;        // of the first candidate

    bool operator==(const PitchGuess&) const = default;
};

// The guesses of the melody tapped against the song, in row order. Kept with the melody for
// undo, never in the phrase file.
struct PitchGuesses {
    std::vector<PitchGuess> rows;

    bool operator==(const PitchGuesses&) const = default;
};

}  // namespace kavrel
