#include "TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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
    // `produced` sees the output a piece at a time while it is fresh in the cache, with the
    // share of the input converted so far, and stops the conversion by returning false
    // (nothing is returned then).
    template <typename Skip, typename Produced>
    std::optional<std::string> convert(std::string_view input, std::string_view replace, Skip skip,
                                       std::size_t outputGuess, Produced produced) {
        constexpr std::size_t kPiece = std::size_t{64} * 1024;
        std::string out;
        out.resize(outputGuess + 16);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = 0;
        const auto room = [&](std::size_t wanted) {
            if (out.size() - used < wanted) {
                out.resize(std::max(out.size() * 2, used + wanted));
            }
        };
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            room(256);  // room for any character
            char* outPtr = out.data() + used;
            const std::size_t offered = std::min(kPiece, out.size() - used);
            std::size_t outLeft = offered;
            const std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            const double share = input.empty() ? 1.0
                                               : 1.0 - static_cast<double>(inLeft) /
                                                           static_cast<double>(input.size());
            if (!produced(std::string_view(out.data() + used, offered - outLeft), share)) {
                return std::nullopt;
            }
            used += offered - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                break;
            }
            if (error == E2BIG) {
                continue;
            }
            // EILSEQ (invalid or unconvertible) or EINVAL (cut short at the end).
            room(replace.size());
            std::memcpy(out.data() + used, replace.data(), replace.size());
            if (!produced(std::string_view(out.data() + used, replace.size()), share)) {
                return std::nullopt;
            }
            used += replace.size();
            std::size_t n = skip(std::string_view(in, inLeft));
            if (error == EINVAL) {
                n = inLeft;
            }
            in += n;
            inLeft -= n;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

    template <typename Skip>
    std::string convert(std::string_view input, std::string_view replace, Skip skip,
                        std::size_t outputGuess) {
        return *convert(input, replace, skip, outputGuess, [](std::string_view) { return true; });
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

template <typename Produced>
std::optional<std::string> decodeWith(const char* encoding, std::string_view bytes,
                                      std::size_t unit, Produced produced) {
    Converter converter("UTF-8", encoding);
    return converter.convert(
        bytes, kReplacementUtf8,
        [unit](std::string_view rest) { return std::min(unit, rest.size()); },
        bytes.size() + bytes.size() / 8, produced);  // mostly ASCII digits; grows when not
}

std::string decodeWith(const char* encoding, std::string_view bytes, std::size_t unit) {
    return *decodeWith(encoding, bytes, unit, [](std::string_view, double) { return true; });
}

// The byte-order mark's encoding, the bytes after it and the size of one code unit.
struct Encoded {
    const char* encoding;
    std::string_view text;
    std::size_t unit;
};

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

Encoded encodingOf(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        return {"UTF-8", bytes.substr(3), 1};
    }
    if (startsWith(bytes, "\xFF\xFE")) {
        return {"UTF-16LE", bytes.substr(2), 2};
    }
    if (startsWith(bytes, "\xFE\xFF")) {
        return {"UTF-16BE", bytes.substr(2), 2};
    }
    return {"CP932", bytes, 1};
}

}  // namespace

std::string encodeCp932(std::string_view utf8, std::vector<CharacterChange>* changes,
                        const FractionDone& done) {
    // With the changes asked for, encoding is the first half of the work and reading back
    // the second.
    const double encodingShare = changes ? 0.5 : 1.0;
    const auto tell = [&](double share) {
        if (done) {
            done(share);
        }
        return true;
    };
    Converter converter("CP932", "UTF-8");
    std::string bytes = *converter.convert(
        utf8, "?", utf8CharLength, utf8.size(),
        [&](std::string_view, double share) { return tell(share * encodingShare); });
    if (changes) {
        // Every character (or invalid byte run) becomes one CP932 character, so the text read
        // back walks along the original one character at a time.
        const std::string back =
            *decodeWith("CP932", bytes, 1, [&](std::string_view, double share) {
                return tell(encodingShare + share * (1 - encodingShare));
            });
        std::unordered_set<std::string_view> seen;
        std::string_view a = utf8;
        std::string_view b = back;
        while (!a.empty() && !b.empty()) {
            // Where both read alike, pass at once up to just after the last ASCII byte before
            // the first difference: a character starts there in both.
            const std::size_t same = static_cast<std::size_t>(
                std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
            if (same == a.size() && same == b.size()) {
                break;
            }
            std::size_t alike = same;
            while (alike > 0 && static_cast<unsigned char>(a[alike - 1]) >= 0x80) {
                --alike;
            }
            a.remove_prefix(alike);
            b.remove_prefix(alike);
            // Then one character at a time through the difference.
            for (std::size_t walked = 0; !a.empty() && !b.empty() && walked <= same - alike;) {
                const std::string_view from = a.substr(0, utf8CharLength(a));
                const std::string_view to = b.substr(0, utf8CharLength(b));
                if (from != to && seen.insert(from).second) {
                    changes->push_back({std::string(from), std::string(to)});
                }
                a.remove_prefix(from.size());
                b.remove_prefix(to.size());
                walked += from.size();
            }
        }
    }
    return bytes;
}

std::string decodeFileText(std::string_view bytes) {
    const Encoded encoded = encodingOf(bytes);
    return decodeWith(encoded.encoding, encoded.text, encoded.unit);
}

std::optional<std::string> decodeFileText(std::string_view bytes, std::size_t maxLines,
                                          const FractionDone& done) {
    const Encoded encoded = encodingOf(bytes);
    LineCounter counter;
    std::optional<std::string> text = decodeWith(encoded.encoding, encoded.text, encoded.unit,
                                                 [&](std::string_view piece, double share) {
                                                     counter.feed(piece);
                                                     if (done) {
                                                         done(share);
                                                     }
                                                     return counter.lines() <= maxLines;
                                                 });
    if (text && counter.lines() > maxLines) {
        return std::nullopt;
    }
    return text;
}

std::size_t countLines(std::string_view text) {
    LineCounter counter;
    counter.feed(text);
    return counter.lines();
}

void LineCounter::feed(std::string_view piece) {
    if (piece.empty()) {
        return;
    }
    // CR always ends a line, LF unless it follows a CR. Written without branches, so the
    // compiler can take many bytes at a time.
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    std::size_t breaks = (bytes[0] == '\r') + (bytes[0] == '\n' && !afterCr_);
    for (std::size_t i = 1; i < piece.size(); ++i) {
        breaks += static_cast<std::size_t>((bytes[i] == '\r') |
                                           ((bytes[i] == '\n') & (bytes[i - 1] != '\r')));
    }
    breaks_ += breaks;
    const unsigned char last = bytes[piece.size() - 1];
    afterCr_ = last == '\r';
    open_ = last != '\r' && last != '\n';
}

void LineCursor::findEnd() {
    // CR and LF are control characters too: one test per byte finds the end and any other.
    std::size_t end = start_;
    bool plain = true;
    for (; end < text_.size(); ++end) {
        const auto byte = static_cast<unsigned char>(text_[end]);
        if (byte < 0x20 || byte == 0x7F) {
            if (byte == '\n' || byte == '\r') {
                break;
            }
            plain = false;
        }
    }
    end_ = end;
    plain_ = plain;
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

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (LineCursor cursor(text); !cursor.atEnd(); cursor.next()) {
        lines.emplace_back(cursor.line());
    }
    return lines;
}

}  // namespace kavrel
