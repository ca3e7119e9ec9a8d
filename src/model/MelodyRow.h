#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace kavrel {

// The seven text fields of a melody row, in the list's column order.
enum class Field : std::size_t {
    Timing,      // tick count of the tap in ms, signed 32-bit decimal; "0" for entered notes
    Interval,    // ms since the previous tap; kNoInterval in a tempo list's first row, and
                 // in its first row after the song jumped
    Correction,  // interval in hundredths of a sixteenth (written by the analysis)
    Length,      // note length in sixteenths, 1 or more
    Octave,      // octave of the note number, "4" for 60
    PitchName,   // "C", "C#", "Db", ...
    NoteNumber,  // MIDI note number, "60" is middle C
};

inline constexpr std::size_t kFieldCount = 7;

// The interval of a tempo tap that follows no tap it could be measured from.
inline constexpr char kNoInterval[] = " ";

// A rest is a note row without a note number whose pitch name is "休符": the length passes in
// silence. Its octave is "-" rather than empty, so that a reader that gives a row without an
// octave the default pitch leaves it silent rather than making it middle C.
inline constexpr char kRestName[] = "休符";
inline constexpr char kRestOctave[] = "-";

// The field as messages name it: the list's column caption ("音符長", "note"; "オクターブ" for
// "O").
const char* fieldName(Field f);

struct MelodyRow {
    std::array<std::string, kFieldCount> fields;

    std::string& operator[](Field f) { return fields[static_cast<std::size_t>(f)]; }
    const std::string& operator[](Field f) const { return fields[static_cast<std::size_t>(f)]; }
    bool operator==(const MelodyRow&) const = default;

    // A note row as note entry and the bar roll's append make it: no tap, pitch C4.
    static MelodyRow enteredNote(int lengthInSixteenths);
    // A rest of the given length, as the rest key enters it: no tap.
    static MelodyRow enteredRest(int lengthInSixteenths);
    // The start row of a melody entered by key rather than tapped: no tap, no note.
    static MelodyRow startRow();
};

bool isRest(const MelodyRow& row);
// Makes the row a rest, keeping its tap, interval and length.
void makeRest(MelodyRow& row);

}  // namespace kavrel
