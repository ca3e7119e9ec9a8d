#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavrel {

// The most characters of a value a message quotes: enough to recognise it, never a megabyte.
inline constexpr std::size_t kExcerptCharacters = 32;

// `text` as a message quotes it: whole when short, else its first characters and "…". UTF-8
// characters are never cut; a line break in the excerpt is shown as "↵".
inline std::string excerpt(std::string_view text, std::size_t maxCharacters = kExcerptCharacters) {
    std::string result;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) {
            if (characters == maxCharacters) {
                return result + "…";
            }
            ++characters;
        }
        if (text[i] == '\r' || text[i] == '\n') {
            result += "↵";
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace kavrel
