#include "TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace kavrel {

namespace {

constexpr std::string_view kReplacementUtf8 = kReplacementCharacter;

// One glibc converter, closed when it goes out of scope.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open reports failure as (iconv_t)-1.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
            throw std::runtime_error(std::string("文字コード変換を用意できません: ") + from +
                                     " -> " + to + ": " + std::strerror(errno));
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `input`. Where a sequence cannot be converted (invalid, or without a
    // counterpart in the target), `replace` is appended and `skip(rest)` bytes are passed over.
    template <typename Skip>
    std::string convert(std::string_view input, std::string_view replace, Skip skip,
                        std::size_t outputGuess) {
        std::string out;
        out.resize(outputGuess + 16);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = 0;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ (invalid or unconvertible) or EINVAL (cut short at the end).
            const bool cutShort = errno == EINVAL;
            if (out.size() - used < replace.size()) {
                out.resize(out.size() * 2);
            }
            std::memcpy(out.data() + used, replace.data(), replace.size());
            used += replace.size();
            std::size_t n = skip(std::string_view(in, inLeft));
            if (cutShort) {
                n = inLeft;
            }
            in += n;
            inLeft -= n;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

  private:
    iconv_t cd_;
};

// Bytes taken by the UTF-8 character that starts `rest` (at least one, never beyond it).
std::size_t utf8CharLength(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest.front());
    const std::size_t length = lead < 0xC0   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF8 ? 4
                                             : 1;
    std::size_t valid = 1;
    while (valid < length && valid < rest.size() &&
           (static_cast<unsigned char>(rest[valid]) & 0xC0) == 0x80) {
        ++valid;
    }
    return valid;
}

std::string decodeWith(const char* encoding, std::string_view bytes, std::size_t unit) {
    Converter converter("UTF-8", encoding);
    return converter.convert(
        bytes, kReplacementUtf8,
        [unit](std::string_view rest) { return std::min(unit, rest.size()); },
        bytes.size() + bytes.size() / 8);  // mostly ASCII digits; grows when not
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string encodeCp932(std::string_view utf8, std::vector<CharacterChange>* changes) {
    Converter converter("CP932", "UTF-8");
    std::string bytes = converter.convert(utf8, "?", utf8CharLength, utf8.size());
    if (changes) {
        // Every character (or invalid byte run) becomes one CP932 character, so the text read
        // back walks along the original one character at a time.
        const std::string back = decodeWith("CP932", bytes, 1);
        std::unordered_set<std::string_view> seen;
        std::string_view a = utf8;
        std::string_view b = back;
        while (!a.empty() && !b.empty()) {
            const std::string_view from = a.substr(0, utf8CharLength(a));
            const std::string_view to = b.substr(0, utf8CharLength(b));
            if (from != to && seen.insert(from).second) {
                changes->push_back({std::string(from), std::string(to)});
            }
            a.remove_prefix(from.size());
            b.remove_prefix(to.size());
        }
    }
    return bytes;
}

std::string decodeFileText(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        return decodeWith("UTF-8", bytes.substr(3), 1);
    }
    if (startsWith(bytes, "\xFF\xFE")) {
        return decodeWith("UTF-16LE", bytes.substr(2), 2);
    }
    if (startsWith(bytes, "\xFE\xFF")) {
        return decodeWith("UTF-16BE", bytes.substr(2), 2);
    }
    return decodeWith("CP932", bytes, 1);
}

std::size_t countLines(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
        ++lines;  // the last line has no break
    }
    return lines;
}

void LineCursor::findEnd() {
    std::size_t end = start_;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') {
        ++end;
    }
    end_ = end;
}

void LineCursor::next() {
    if (atEnd()) {
        return;
    }
    start_ = end_ + 1;
    if (end_ + 1 < text_.size() && text_[end_] == '\r' && text_[end_ + 1] == '\n') {
        ++start_;
    }
    ++index_;
    findEnd();
}

bool LineCursor::hasAhead(std::size_t count) const {
    LineCursor ahead = *this;
    for (std::size_t i = 0; i < count && !ahead.atEnd(); ++i) {
        ahead.next();
    }
    return !ahead.atEnd();
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (LineCursor cursor(text); !cursor.atEnd(); cursor.next()) {
        lines.emplace_back(cursor.line());
    }
    return lines;
}

}  // namespace kavrel
