/*
 * Checks the conversion between file bytes and UTF-8 text, and the splitting of text into lines.
 * Decoding picks the encoding from a byte order mark, falls back to CP932 without one, and turns
 * invalid input into U+FFFD instead of failing. Encoding goes to CP932 with "?" for what does not
 * fit, and can also list the characters that would read back differently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phrases/TextCodec.h"

namespace kavrel {
namespace {

using Lines = std::vector<std::string>;

TEST(TextCodecTest, DecodesByItsByteOrderMarkAndShiftJisWithoutOne) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // The second byte of ソ is 0x5C, the code of a backslash, so bytes must be decoded in pairs.
    // The UTF-16 strings contain zero bytes and need an explicit length, or they would end at the
    // first one. The mark itself never appears in the text.
    const std::vector<Case> cases = {
        {"shift-jis", "\x83\x5C\x5C\x8F\x74 ~", "ソ\\春 ~"},
        {"half-width katakana", "\xB6\xC0", "ｶﾀ"},
        {"utf-8 bom",
         "\xEF\xBB\xBF\xE6\x98\xA5"
         "a",
         "春a"},
        {"utf-16 le bom", std::string("\xFF\xFE\x25\x66\x61\x00\x3D\xD8\x00\xDE", 10), "春a😀"},
        {"utf-16 be bom", std::string("\xFE\xFF\x66\x25\x00\x61", 6), "春a"},
        {"empty", "", ""},
        {"bom only", "\xEF\xBB\xBF", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeFileText(c.bytes), c.text);
    }
}

TEST(TextCodecTest, TextThatGrowsThreefoldInDecodingComesOutWhole) {
    std::string halfWidth, expected;
    for (int i = 0; i < 1000; ++i) {
        halfWidth += "\xB6";  // ｶ: one byte in CP932, three in UTF-8
        expected += "ｶ";
    }
    // 1000 bytes become 3000, and the lone lead byte adds three more, so an output buffer sized by
    // the input would cut the text short.
    EXPECT_EQ(decodeFileText(halfWidth + "\x81"), expected + "\xEF\xBF\xBD");
}

TEST(TextCodecTest, InvalidSequencesBecomeReplacementCharactersAndDecodingGoesOn) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // A bad lead byte costs one replacement and the line feed after it survives, which keeps line
    // numbers right. A UTF-8 character cut after two bytes gives one mark, not two.
    const std::vector<Case> cases = {
        {"shift-jis lead byte at the end", "ab\x83", "ab" + r},
        {"shift-jis bad trail byte",
         "a\x81\x0A"
         "b",
         "a" + r + "\nb"},
        {"utf-8 stray continuation",
         "\xEF\xBB\xBF"
         "a\x80"
         "b",
         "a" + r + "b"},
        {"utf-8 cut short",
         "\xEF\xBB\xBF"
         "a\xE6\x98",
         "a" + r},
        {"utf-16 odd byte", std::string("\xFF\xFE\x61\x00\x62", 5), "a" + r},
        {"utf-16 lone surrogate", std::string("\xFF\xFE\x00\xD8\x61\x00", 6), r + "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeFileText(c.bytes), c.text);
    }
}

TEST(TextCodecTest, EncodesShiftJisWithAQuestionMarkForWhatItCannotHold) {
    EXPECT_EQ(encodeCp932("ソ\\春～ｶ"), "\x83\x5C\x5C\x8F\x74\x81\x60\xB6");
    EXPECT_EQ(encodeCp932("a😀é€b"), "a???b");
    // The stray bytes 0xFF and 0x80 give one mark each, the unfinished character at the end one
    // for its two bytes.
    EXPECT_EQ(encodeCp932("a\xFF\x80"
                          "b\xE6\x98"),
              "a??b?");  // not UTF-8 at all
    EXPECT_EQ(encodeCp932(""), "");
}

// Every character that does not come back the same is reported once: those written as "?"
// and those CP932 holds only as a look-alike.
TEST(TextCodecTest, TheCharactersThatDoNotReadBackAreReported) {
    struct Case {
        std::string text;
        std::vector<CharacterChange> changes;
    };
    // Repeats are listed once, in order of first appearance. The yen sign is written as a
    // backslash, so it is a change although no "?" results.
    const std::vector<Case> cases = {
        {"春の歌 ｶﾀｶﾅ ～ ?", {}},
        {"a😀é😀b", {{"😀", "?"}, {"é", "?"}}},
        {"¥100 〜 ‾ — ‖ − ¢ £ ¬",
         {{"¥", "\\"},
          {"〜", "～"},
          {"‾", "~"},
          {"—", "―"},
          {"‖", "∥"},
          {"−", "－"},
          {"¢", "￠"},
          {"£", "￡"},
          {"¬", "￢"}}},
        {"\xEF\xBF\xBD", {{"\xEF\xBF\xBD", "?"}}},
        {"a\xFF"
         "b",
         {{"\xFF", "?"}}},
        // Long alike stretches between the changes, and changes right after characters of
        // several bytes or inside a run of them.
        {std::string(5000, '1') + "é" + std::string(70000, '2') + "😀\r\n",
         {{"é", "?"}, {"😀", "?"}}},
        {"春😀春é春", {{"😀", "?"}, {"é", "?"}}},
        {"\xC3\x80\x80x¥", {{"À", "?"}, {"\x80", "?"}, {"¥", "\\"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<CharacterChange> changes;
        const std::string bytes = encodeCp932(c.text, &changes);
        EXPECT_EQ(changes, c.changes);
        // Asking for the list must not alter the bytes.
        EXPECT_EQ(bytes, encodeCp932(c.text));
    }
}

TEST(TextCodecTest, EveryLineBreakEndsALineAndAFinalBreakAddsNone) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // CR LF is one break, but LF CR is two and leaves an empty line between them. Spaces are kept.
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {" a \r\n", {" a "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
    }
}

}  // namespace
}  // namespace kavrel
