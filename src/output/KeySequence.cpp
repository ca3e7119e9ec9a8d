#include "KeySequence.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "../model/DecimalText.h"
#include "../model/VirtualKey.h"

namespace kavrel {

namespace {

// The value of a field that goes out as digits; a minus sign has no key in the sequence.
int64_t sendableNumber(std::string_view text, const std::string& what) {
    int32_t value = 0;
    try {
        value = toInt(text);
    } catch (const ConversionError&) {
        throw ConversionError(text, what);
    }
    if (value < 0) {
        throw std::runtime_error(what + "が負の数なので送信できません（" + std::string(text) +
                                 "）");
    }
    return value;
}

void appendDigits(std::vector<int>& keys, int64_t value) {
    for (char digit : toText(value)) {
        keys.push_back(kVkDigit0 + (digit - '0'));
    }
}

}  // namespace

std::vector<int> buildKeySequence(const MelodyList& melody, std::string_view startBar,
                                  int leadInRest) {
    std::vector<int> keys;
    int64_t ticksFromStartBar = int64_t{leadInRest} * kTicksPerSixteenth;
    // Whether the next note starts where the entry before it ends; not so for the first note,
    // nor after a rest, where it types its position first.
    bool placed = false;
    for (int row = 1; row < melody.size(); ++row) {
        const std::string rowName = toText(row) + "行目の";
        const int64_t ticks = sendableNumber(melody.field(row, Field::Length), rowName + "音符長") *
                              kTicksPerSixteenth;
        if (isRest(melody.row(row))) {
            ticksFromStartBar += ticks;
            placed = false;
            continue;
        }
        if (!placed) {
            const int64_t bar = sendableNumber(startBar, "開始小節数");
            keys.insert(keys.end(), {kVkLeft, kVkLeft});
            appendDigits(keys, bar);
            keys.push_back(kVkColon);
            appendDigits(keys, ticksFromStartBar);
            keys.insert(keys.end(), {kVkRight, kVkRight});
            placed = true;
        }
        const int64_t note = sendableNumber(melody.field(row, Field::NoteNumber), rowName + "note");
        appendDigits(keys, note);
        keys.push_back(kVkRight);
        appendDigits(keys, ticks);
        keys.insert(keys.end(), {kVkLeft, kVkLeft});
        appendDigits(keys, ticks);
        keys.insert(keys.end(), {kVkRight, kVkDown});
        ticksFromStartBar += ticks;
    }
    return keys;
}

}  // namespace kavrel
