#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel {

// How far a long conversion or read has come, from 0 to 1: the window shows it while a large
// work is saved or opened. Empty when nobody asks.
using FractionDone = std::function<void(double fraction)>;

// Text in memory is UTF-8. Phrase files on disk are Shift-JIS (code page 932) when written
// here; files saved by other editors may be UTF-8 or UTF-16 with a byte-order mark.

// A character that does not come back the same from a CP932 file: what it is and what reading
// the file gives (UTF-8 both).
struct CharacterChange {
    std::string from;
    std::string to;
    bool operator==(const CharacterChange&) const = default;
};

// UTF-8 text as CP932 bytes. A character CP932 cannot hold, and a byte that is not valid
// UTF-8, becomes "?"; a few characters become a look-alike (¥ becomes \, 〜 becomes ～).
// When `changes` is given, it receives each character that reading the bytes does not give
// back, once, in the order they first occur.
std::string encodeCp932(std::string_view utf8, std::vector<CharacterChange>* changes = nullptr,
                        const FractionDone& done = {});

// File bytes as UTF-8 text: after a UTF-8 byte-order mark as UTF-8, after FF FE as UTF-16
// little-endian, after FE FF as UTF-16 big-endian, otherwise as CP932. A byte sequence that
// is not valid in its encoding becomes U+FFFD.
std::string decodeFileText(std::string_view bytes);

// U+FFFD, the character decoding puts where bytes could not be decoded.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// decodeFileText that counts the text's lines as it decodes them, and stops as soon as there
// are more than `maxLines`: nothing then.
std::optional<std::string> decodeFileText(std::string_view bytes, std::size_t maxLines,
                                          const FractionDone& done = {});

// The number of lines of a text as the cursor below walks them: CR LF is one line end.
std::size_t countLines(std::string_view text);

// Counts the lines of a text fed in consecutive pieces, as countLines counts them whole: a
// CR LF split between two pieces is one line end.
class LineCounter {
  public:
    void feed(std::string_view piece);
    std::size_t lines() const { return breaks_ + (open_ ? 1 : 0); }

  private:
    std::size_t breaks_ = 0;
    bool afterCr_ = false;  // the last character fed was CR
    bool open_ = false;     // the last line fed has no break yet
};

// Walks the lines of a text without copying them: CR LF, a lone CR and a lone LF each end a
// line, and a break at the very end does not start another line.
class LineCursor {
  public:
    explicit LineCursor(std::string_view text) : text_(text) { findEnd(); }

    bool atEnd() const { return start_ >= text_.size(); }
    // The current line, without its break; empty at the end.
    std::string_view line() const {
        return atEnd() ? std::string_view() : text_.substr(start_, end_ - start_);
    }
    // True when the current line holds no control character: found on the way to its end, so
    // the readers need not look at its bytes again.
    bool lineIsPlain() const { return plain_; }
    // Number of the current line, from 0.
    std::size_t index() const { return index_; }
    // Where the current line starts in the text.
    std::size_t offset() const { return start_; }
    void next();

  private:
    void findEnd();

    std::string_view text_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t index_ = 0;
    bool plain_ = true;
};

// All lines of a text, as the cursor above finds them.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace kavrel
