/*
 * Turns melody rows into timed notes by adding each row's length to a running tick that starts
 * after the lead-in rest. trackFromMelody and melodyEndTick share the same helpers, so they reach
 * the same end tick and refuse the same lengths, but only the former checks note numbers. Faulty
 * rows throw ExportError, whereas unusable tempo text falls back to a default.
 */
#include "MelodyExport.h"

#include <algorithm>
#include <optional>

#include "../model/DecimalText.h"
#include "../model/TextExcerpt.h"

namespace kavrel {

namespace {

constexpr uint32_t kDefaultMicrosPerQuarter = 500000;

std::string rowName(std::size_t index) {
    return toText(static_cast<int64_t>(index)) + "行目";
}

uint64_t lengthOf(const std::vector<MelodyRow>& rows, std::size_t index) {
    const std::string& length = rows[index][Field::Length];
    if (length.empty()) {
        throw ExportError(rowName(index) + "の音符長がありません");
    }
    int32_t sixteenths = 0;
    try {
        sixteenths = toInt(length);
    } catch (const ConversionError&) {
        throw ExportError(rowName(index) + "の音符長「" + excerpt(length) +
                          "」が整数ではありません");
    }
    // The sign is checked before the cast, since a negative length would wrap to a huge unsigned
    // one. Zero is accepted.
    if (sixteenths < 0) {
        throw ExportError(rowName(index) + "の音符長が負です");
    }
    return static_cast<uint64_t>(sixteenths) * kTicksPerSixteenth;
}

// The note number of a row, or nothing for a rest (an empty note number).
std::optional<uint8_t> noteOf(const std::vector<MelodyRow>& rows, std::size_t index) {
    const std::string& text = rows[index][Field::NoteNumber];
    if (text.empty()) {
        return std::nullopt;
    }
    try {
        const int32_t number = toInt(text);
        if (number >= 0 && number <= 127) {
            return static_cast<uint8_t>(number);
        }
    } catch (const ConversionError&) {
    }
    // Reached both by a number out of range and by text that is no number, whose exception is
    // swallowed above.
    throw ExportError(rowName(index) + "のノート番号「" + excerpt(text) +
                      "」はMIDIの音(0から127)ではありません");
}

// The tick after `ticks` more from `tick`, refused beyond what a file can hold.
uint64_t advance(uint64_t tick, uint64_t ticks, const std::string& where) {
    // Compared in 64 bits, before the callers narrow the tick to 32. A sum exactly at the limit
    // still passes.
    if (tick + ticks > kMaxMidiTick) {
        throw ExportError(where + "で、MIDIファイルに書ける長さ(" + toText(kMaxMidiTick) +
                          "ティック、16分音符" + toText(kMaxMidiTick / kTicksPerSixteenth) +
                          "個)を超えます");
    }
    return tick + ticks;
}

uint64_t firstNoteTick(int leadInSixteenths, uint32_t startTick) {
    // A negative lead-in counts as none.
    return advance(startTick,
                   static_cast<uint64_t>(std::max(leadInSixteenths, 0)) * kTicksPerSixteenth,
                   "音符前休符");
}

}  // namespace

SmfTrack trackFromMelody(std::string name, const std::vector<MelodyRow>& rows, int leadInSixteenths,
                         uint32_t startTick) {
    SmfTrack track{std::move(name), {}};
    uint64_t tick = firstNoteTick(leadInSixteenths, startTick);
    // Row 0 is skipped because the notes start at row 1.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const uint64_t length = lengthOf(rows, i);
        const std::optional<uint8_t> note = noteOf(rows, i);
        const uint64_t end = advance(tick, length, rowName(i));
        // Rests and zero-length rows add no note, but a rest still moves the tick on, so trailing
        // rests count towards the track's end.
        if (length > 0 && note) {
            track.notes.push_back(
                {static_cast<uint32_t>(tick), static_cast<uint32_t>(length), *note});
        }
        tick = end;
    }
    track.endTick = static_cast<uint32_t>(tick);
    return track;
}

uint32_t melodyEndTick(const std::vector<MelodyRow>& rows, int leadInSixteenths,
                       uint32_t startTick) {
    uint64_t tick = firstNoteTick(leadInSixteenths, startTick);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        tick = advance(tick, lengthOf(rows, i), rowName(i));
    }
    return static_cast<uint32_t>(tick);
}

uint32_t microsPerQuarter(const std::string& quarterNoteMs, const std::string& tempo) {
    auto positive = [](const std::string& text) -> int64_t {
        try {
            return std::max<int64_t>(0, toInt(text));
        } catch (const ConversionError&) {
            return 0;
        }
    };
    // The quarter-note length wins over the tempo as long as its microseconds fit in 24 bits: 500
    // ms gives 500000, while 16778 ms is too long and the tempo is tried instead.
    if (const int64_t ms = positive(quarterNoteMs); ms > 0 && ms * 1000 <= 0xFFFFFF) {
        return static_cast<uint32_t>(ms * 1000);
    }
    // Slow tempos give the long values: 4 beats a minute gives 15000000, which fits, but 3 gives
    // 20000000 and falls through to the default.
    if (const int64_t bpm = positive(tempo); bpm > 0 && 60000000 / bpm <= 0xFFFFFF) {
        return static_cast<uint32_t>(60000000 / bpm);
    }
    return kDefaultMicrosPerQuarter;
}

uint32_t nextBarStart(uint32_t tick, int beatsPerBar) {
    const uint64_t bar =
        uint64_t{kTicksPerQuarter} * static_cast<uint64_t>(std::max(beatsPerBar, 1));
    // Rounds up, leaving a tick already on a bar line where it is: with bars of 1920 ticks, 1920
    // stays and 1921 becomes 3840. The sum is 64-bit so it cannot wrap near the top of the range.
    const uint64_t start = (tick + bar - 1) / bar * bar;
    return static_cast<uint32_t>(std::min<uint64_t>(start, UINT32_MAX));
}

}  // namespace kavrel
