#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavrel {

// The longest value line of a phrase file, in bytes of its UTF-8 text: far beyond any title,
// phrase name or number a work holds (a title names a file of at most 255 bytes), and short
// enough that no field or message ever has to hold a megabyte.
inline constexpr std::size_t kMaxValueLineBytes = 4096;

// Why `value` cannot stand on a line of a phrase file, or nothing when it can: a line break,
// another control character (U+0000 to U+001F, U+007F), or more than kMaxValueLineBytes bytes.
// The message names the value as `what` ("タイトルに改行があります"). The reader refuses such
// a line and the writer such a field, so that whatever is written reads back the same.
std::optional<std::string> lineValueProblem(std::string_view value, std::string_view what);

}  // namespace kavrel
