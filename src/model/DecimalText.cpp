/*
 * Converts between decimal text and whole numbers, and words the error for text that is not one.
 */
#include "DecimalText.h"

#include <charconv>
#include <limits>

#include "TextExcerpt.h"

namespace kavrel {

namespace {

std::string conversionMessage(std::string_view text, std::string_view where) {
    // The short wording needs a place to call empty, so an empty text without `where` takes the
    // general one.
    if (text.empty() && !where.empty()) {
        return std::string(where) + "が空です";
    }
    return std::string(where) + "「" + excerpt(text) + "」は整数ではありません";
}

}  // namespace

ConversionError::ConversionError(std::string_view text, std::string_view where)
    : std::runtime_error(conversionMessage(text, where)) {}

int32_t toInt(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        throw ConversionError(text);
    }
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            throw ConversionError(text);
        }
        value = value * 10 + (c - '0');
        // The magnitude may reach 2147483648, one past the positive limit, so that "-2147483648"
        // survives until its sign is applied; the range check below then rejects the same digits
        // without a minus. Checking after each digit also keeps `value` from overflowing on a long
        // text.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            throw ConversionError(text);
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<int32_t>::max() ||
        value < std::numeric_limits<int32_t>::min()) {
        throw ConversionError(text);
    }
    return static_cast<int32_t>(value);
}

std::string toText(int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign; to_chars adds no terminator, so
    // the length comes from result.ptr.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace kavrel
