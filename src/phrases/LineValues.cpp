#include "LineValues.h"

#include <cstdio>

namespace kavrel {

std::optional<std::string> lineValueProblem(std::string_view value, std::string_view what) {
    const std::string name(what);
    if (value.size() > kMaxValueLineBytes) {
        return name + "が長すぎます(" + std::to_string(value.size()) + "バイト、" +
               std::to_string(kMaxValueLineBytes) + "バイトまで)";
    }
    for (char c : value) {
        if (c == '\r' || c == '\n') {
            return name + "に改行があります";
        }
    }
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(byte));
            return name + "に制御文字(" + code + ")があります";
        }
    }
    return std::nullopt;
}

}  // namespace kavrel
