/*
 * Decides whether a text can stand on one line of a phrase file. One pass settles the good values,
 * and the checks after it only find out which message a bad value gets.
 */
#include "LineValues.h"

#include <cstdio>

namespace kavrel {

namespace {

bool isControl(char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::optional<std::string> lineValueProblem(std::string_view value, std::string_view what) {
    // The common case in one pass without building anything: every line of every file read
    // and written comes through here.
    if (value.size() <= kMaxValueLineBytes) {
        bool clean = true;
        for (char c : value) {
            if (isControl(c)) {
                clean = false;
                break;
            }
        }
        if (clean) {
            return std::nullopt;
        }
    }
    const std::string name(what);
    if (value.size() > kMaxValueLineBytes) {
        return name + "が長すぎます(" + std::to_string(value.size()) + "バイト、" +
               std::to_string(kMaxValueLineBytes) + "バイトまで)";
    }
    // Asked before the general control check, which would otherwise report a line break as U+000D
    // or U+000A.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        return name + "に改行があります";
    }
    for (char c : value) {
        if (isControl(c)) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            return name + "に制御文字(" + code + ")があります";
        }
    }
    return std::nullopt;
}

}  // namespace kavrel
