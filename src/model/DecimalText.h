#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kavrel {

// A text that should have held a whole number did not. The message is the one the user sees:
// "「abc」は整数ではありません", or with `where` the text stood (say "3行目の音符長")
// "3行目の音符長「abc」は整数ではありません" ("3行目の音符長が空です" for no text); a long
// text is quoted by its first characters.
class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(std::string_view text, std::string_view where = {});
};

// Strict decimal conversion of a field: optional sign, then ASCII digits only, within the
// signed 32-bit range. Anything else (empty text, blanks, letters, overflow) throws.
int32_t toInt(std::string_view text);

// The value of a field as an unsigned 32-bit count (tick counts and intervals wrap).
inline uint32_t toUInt32(std::string_view text) {
    return static_cast<uint32_t>(toInt(text));
}

// Decimal text of a number, the form every field is written in.
std::string toText(int64_t value);

// A 32-bit unsigned count written as signed decimal, as the tick counter shows it
// (a count above 2147483647 appears negative).
inline std::string toSignedText(uint32_t value) {
    return toText(static_cast<int32_t>(value));
}

}  // namespace kavrel
