/*
 * Converts between MIDI note numbers and the octave and name written in the list, and applies
 * pitches to rows. pitchNameOf is the one place where names are made; noteNumberOf and
 * renameNoteRows both go through it, so reading and writing follow the same spelling.
 */
#include "PitchNames.h"

#include "../model/DecimalText.h"

namespace kavrel {

namespace {

const char* const kSharpNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};
const char* const kFlatNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                    "Gb", "G",  "Ab", "A",  "Bb", "B"};

}  // namespace

PitchName pitchNameOf(int32_t noteNumber, bool flats) {
    // Floor division keeps the name table's index in range for notes below 0 as well.
    const int64_t note = noteNumber;
    // Note -1 gives octave index -1 and step 11, a B; plain division would give 0 and an index of
    // -1.
    const int64_t octaveIndex = note >= 0 ? note / 12 : -((-note + 11) / 12);
    const int64_t step = note - octaveIndex * 12;
    return PitchName{toText(octaveIndex - 1), (flats ? kFlatNames : kSharpNames)[step]};
}

std::optional<int> noteNumberOf(std::string_view text) {
    constexpr int kHighestNote = 127;
    const auto lower = [](std::string_view name) {
        std::string folded(name);
        for (char& c : folded) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return folded;
    };
    const std::string wanted = lower(text);
    // Tries every note in both spellings, so only text the list could write is found: "bb2" gives
    // 46, while "E#4" and "040" give nothing.
    for (int note = 0; note <= kHighestNote; ++note) {
        for (const bool flats : {false, true}) {
            const PitchName pitch = pitchNameOf(note, flats);
            if (wanted == lower(pitch.name + pitch.octave) || wanted == toText(note)) {
                return note;
            }
        }
    }
    return std::nullopt;
}

void setDefaultPitch(MelodyRow& row) {
    row[Field::Octave] = "4";
    row[Field::PitchName] = "C";
    row[Field::NoteNumber] = "60";
}

void copyPitch(MelodyList& melody, int from, int to) {
    // Starting from the target row keeps its length and times.
    MelodyRow row = melody.row(to);
    for (Field f : {Field::Octave, Field::PitchName, Field::NoteNumber}) {
        row[f] = melody.row(from)[f];
    }
    melody.setRow(to, std::move(row));
}

void renameNoteRows(MelodyList& melody, bool flats) {
    for (int i = 1; i < melody.size(); ++i) {
        if (isRest(melody.row(i))) {
            continue;
        }
        // Rows are written one by one, so a number that throws leaves the rows before it already
        // renamed.
        PitchName pitch = pitchNameOf(fieldInt(melody, i, Field::NoteNumber), flats);
        MelodyRow row = melody.row(i);
        row[Field::Octave] = std::move(pitch.octave);
        row[Field::PitchName] = std::move(pitch.name);
        melody.setRow(i, std::move(row));
    }
}

}  // namespace kavrel
