#pragma once

#include <optional>

namespace kavrel {

// The work's time signature. The "拍子" radio group and the phrase file give it as an item
// index: 0 "3/4", 1 "4/4", -1 none.
enum class TimeSignature { ThreeFour, FourFour };

inline constexpr int kTimeSignatureCount = 2;

// The time signature of item `item`; none for -1 and any other number.
constexpr std::optional<TimeSignature> timeSignatureAt(int item) {
    if (item < 0 || item >= kTimeSignatureCount) {
        return std::nullopt;
    }
    return static_cast<TimeSignature>(item);
}

// The item index of a time signature, -1 for none.
constexpr int timeSignatureItem(std::optional<TimeSignature> signature) {
    return signature ? static_cast<int>(*signature) : -1;
}

// Beats per bar: three in 3/4, four in 4/4 and without a time signature.
constexpr int beatsPerBar(std::optional<TimeSignature> signature) {
    return signature == TimeSignature::ThreeFour ? 3 : 4;
}

}  // namespace kavrel
