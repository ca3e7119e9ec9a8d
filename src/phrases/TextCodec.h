#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavrel {

// Text in memory is UTF-8. Phrase files on disk are Shift-JIS (code page 932) when written
// here; files saved by other editors may be UTF-8 or UTF-16 with a byte-order mark.

// UTF-8 text as CP932 bytes. A character CP932 cannot hold, and a byte that is not valid
// UTF-8, becomes "?".
std::string encodeCp932(std::string_view utf8);

// File bytes as UTF-8 text: after a UTF-8 byte-order mark as UTF-8, after FF FE as UTF-16
// little-endian, after FE FF as UTF-16 big-endian, otherwise as CP932. A byte sequence that
// is not valid in its encoding becomes U+FFFD.
std::string decodeFileText(std::string_view bytes);

// Lines of a text: CR LF, a lone CR and a lone LF each end a line. A break at the very end
// does not start another line.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace kavrel
