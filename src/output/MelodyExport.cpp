#include "MelodyExport.h"

#include <algorithm>

#include "../model/DecimalText.h"

namespace kavrel {

namespace {

constexpr uint32_t kDefaultMicrosPerQuarter = 500000;

int32_t lengthOf(const std::vector<MelodyRow>& rows, std::size_t index) {
    const std::string& length = rows[index][Field::Length];
    if (length.empty()) {
        throw ExportError(toText(static_cast<int64_t>(index)) + "行目の音符長がありません");
    }
    const int32_t sixteenths = toInt(length);
    if (sixteenths < 0) {
        throw ExportError(toText(static_cast<int64_t>(index)) + "行目の音符長が負です");
    }
    return sixteenths;
}

// The note number of a row when it is one MIDI can sound.
bool soundingNote(const MelodyRow& row, uint8_t& note) {
    try {
        const int32_t number = toInt(row[Field::NoteNumber]);
        if (number < 0 || number > 127) {
            return false;
        }
        note = static_cast<uint8_t>(number);
        return true;
    } catch (const ConversionError&) {
        return false;
    }
}

}  // namespace

SmfTrack trackFromMelody(std::string name, const std::vector<MelodyRow>& rows, int leadInSixteenths,
                         uint32_t startTick) {
    SmfTrack track{std::move(name), {}};
    uint32_t tick = startTick + static_cast<uint32_t>(leadInSixteenths) * kTicksPerSixteenth;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const uint32_t length = static_cast<uint32_t>(lengthOf(rows, i)) * kTicksPerSixteenth;
        uint8_t note = 0;
        if (length > 0 && soundingNote(rows[i], note)) {
            track.notes.push_back({tick, length, note});
        }
        tick += length;
    }
    return track;
}

uint32_t melodyEndTick(const std::vector<MelodyRow>& rows, int leadInSixteenths,
                       uint32_t startTick) {
    uint32_t tick = startTick + static_cast<uint32_t>(leadInSixteenths) * kTicksPerSixteenth;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        tick += static_cast<uint32_t>(lengthOf(rows, i)) * kTicksPerSixteenth;
    }
    return tick;
}

uint32_t microsPerQuarter(const std::string& quarterNoteMs, const std::string& tempo) {
    auto positive = [](const std::string& text) -> int64_t {
        try {
            return std::max<int64_t>(0, toInt(text));
        } catch (const ConversionError&) {
            return 0;
        }
    };
    if (const int64_t ms = positive(quarterNoteMs); ms > 0 && ms * 1000 <= 0xFFFFFF) {
        return static_cast<uint32_t>(ms * 1000);
    }
    if (const int64_t bpm = positive(tempo); bpm > 0 && 60000000 / bpm <= 0xFFFFFF) {
        return static_cast<uint32_t>(60000000 / bpm);
    }
    return kDefaultMicrosPerQuarter;
}

uint32_t nextBarStart(uint32_t tick, int beatsPerBar) {
    const uint32_t bar = kTicksPerQuarter * static_cast<uint32_t>(beatsPerBar);
    return (tick + bar - 1) / bar * bar;
}

}  // namespace kavrel
