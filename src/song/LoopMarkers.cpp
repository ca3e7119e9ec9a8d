/*
 * Writes a song's loops as tab-separated lines and reads them back. Each line is parsed by itself,
 * so a bad one costs only its own loop. Names pass through loopName() in both directions, which
 * keeps separators out of them. Loop numbers start at 1 in the text and at 0 in the array.
 */
#include "song/LoopMarkers.h"

#include <charconv>
#include <string_view>

namespace kavrel {

namespace {

std::optional<std::int64_t> readInteger(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be used up, so "12x" is refused, as are an empty field and a number too
    // large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "number<TAB>A<TAB>B<TAB>name" into its loop number and loop.
std::optional<std::pair<int, LoopMarker>> readLine(std::string_view line) {
    std::string_view fields[4];
    // Only the first three tabs split the line. Further ones stay in the name and become spaces
    // there.
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return std::nullopt;
        }
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[3] = line;
    const auto number = readInteger(fields[0]);
    const auto a = readInteger(fields[1]);
    const auto b = readInteger(fields[2]);
    if (!number || *number < 1 || *number > kLoopMarkerCount || !a || !b || *a < 0 || *b <= *a) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(*number),
                     LoopMarker{loopName(std::string(fields[3])), *a, *b}};
}

}  // namespace

std::string loopMarkersText(const LoopMarkers& markers) {
    std::string text;
    for (int i = 0; i < kLoopMarkerCount; ++i) {
        if (const auto& marker = markers[static_cast<std::size_t>(i)]) {
            text += std::to_string(i + 1) + '\t' + std::to_string(marker->a) + '\t' +
                    std::to_string(marker->b) + '\t' + loopName(marker->name) + '\n';
        }
    }
    return text;
}

LoopMarkers parseLoopMarkers(const std::string& text) {
    LoopMarkers markers;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // The last line may lack its line break. Adding 1 to npos would wrap to 0, remove nothing
        // and loop forever.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (auto read = readLine(line)) {
            // When a number appears twice, the later line wins.
            markers[static_cast<std::size_t>(read->first - 1)] = std::move(read->second);
        }
    }
    return markers;
}

std::string loopName(const std::string& typed) {
    std::string name;
    std::size_t characters = 0;
    for (const char c : typed) {
        // UTF-8 continuation bytes do not count, so a two-byte letter is one character. The bytes
        // completing the 40th character are still copied, and the first byte of the 41st ends the
        // name.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && ++characters > kLoopNameLength) {
            break;
        }
        name += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
    return name;
}

std::optional<int> freeLoopNumber(const LoopMarkers& markers) {
    for (int i = 0; i < kLoopMarkerCount; ++i) {
        if (!markers[static_cast<std::size_t>(i)]) {
            return i + 1;
        }
    }
    return std::nullopt;
}

}  // namespace kavrel
