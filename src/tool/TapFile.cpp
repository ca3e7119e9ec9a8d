/*
 * Reads tap times from a file or the given stream into a list that keeps each tap's line number
 * for later messages. readTapTimes() picks the source and tapsIn() walks its lines, using
 * trimmed() and tapOf() on each and checking it against the tap before.
 */
#include "TapFile.h"

#include <fstream>
#include <optional>

#include "../model/DecimalText.h"
#include "../model/TextExcerpt.h"

namespace kavrel {

namespace {

std::string nameOf(const std::string& path) {
    return path == "-" ? "標準入力" : path;
}

std::string_view trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

std::optional<uint32_t> tapOf(std::string_view text, TapClock clock) {
    try {
        const int32_t value = toInt(text);
        // Tick counts may be negative and keep their bit pattern, -1 becoming 4294967295; a song
        // time may not.
        if (clock == TapClock::SongTime && value < 0) {
            return std::nullopt;
        }
        return static_cast<uint32_t>(value);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::vector<TapTime> tapsIn(std::istream& in, const std::string& path, TapClock clock) {
    std::vector<TapTime> taps;
    std::string line;
    // The number rises for blank lines too, so messages name the line as an editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view text = trimmed(line);
        if (text.empty()) {
            continue;
        }
        const std::optional<uint32_t> ms = tapOf(text, clock);
        if (!ms) {
            throw TapFileError(nameOf(path) + " の" + toText(number) +
                               "行目がタップ時刻(ms)ではありません: " + excerpt(text));
        }
        // Song times lie within 0..2147483647, where this is the plain comparison.
        if (!taps.empty() && static_cast<int32_t>(*ms - taps.back().ms) <= 0) {
            // The signed difference orders tick counts across the wrap: 2147483647 followed by
            // -2147483648 differs by 1 and passes, while an equal time gives 0 and is refused.
            throw TapFileError("タップ時刻は早い順に並べてください: " + toText(number) + "行目の " +
                               excerpt(text) + " が前の時刻より後ではありません");
        }
        taps.push_back({number, *ms});
    }
    if (in.bad()) {
        throw TapFileError(nameOf(path) + " を読めません");
    }
    return taps;
}

}  // namespace

std::vector<TapTime> readTapTimes(const std::string& path, std::istream& in, TapClock clock) {
    if (path == "-") {
        return tapsIn(in, path, clock);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw TapFileError(path + " を開けません");
    }
    return tapsIn(file, path, clock);
}

}  // namespace kavrel
