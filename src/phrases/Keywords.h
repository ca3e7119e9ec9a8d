#pragma once

#include <array>
#include <string_view>

namespace kavrel {

// The keyword lines of a phrase file. A line is a keyword only when it equals one exactly.
namespace keyword {
inline constexpr std::string_view kStart = "#START";
inline constexpr std::string_view kTitle = "TITLE";
inline constexpr std::string_view kSetting = "SETTING";
inline constexpr std::string_view kData = "DATA";
inline constexpr std::string_view kMinimumNote = "MINIMUMONPU";
inline constexpr std::string_view kName = "BIKOU";
inline constexpr std::string_view kRest = "REST";
inline constexpr std::string_view kAccidentals = "HAN-ON";
inline constexpr std::string_view kEnd = "END";
inline constexpr std::string_view kFileEnd = "#END";

inline constexpr std::array<std::string_view, 10> kAll = {
    kStart, kTitle, kSetting, kData, kMinimumNote, kName, kRest, kAccidentals, kEnd, kFileEnd};
}  // namespace keyword

inline bool isKeyword(std::string_view line) {
    for (std::string_view k : keyword::kAll) {
        if (line == k) {
            return true;
        }
    }
    return false;
}

}  // namespace kavrel
