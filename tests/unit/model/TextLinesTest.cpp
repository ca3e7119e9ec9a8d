/*
 * Checks that TextLines gives back the lines it was filled with, empty ones included, whether read
 * by index, by back(), by iteration or by comparison with a vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/TextLines.h"

namespace kavrel {
namespace {

TEST(TextLinesTest, EmptyLinesKeepTheirPlaces) {
    const std::vector<std::string> expected = {"", "MINIMUMONPU", "", "", "春", ""};
    TextLines lines;
    for (const auto& line : expected) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << i;
    }
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);

    const TextLines same = {"", "MINIMUMONPU", "", "", "春", ""};
    const TextLines shifted = {"", "MINIMUMONPU", "", "", "", "春"};  // same text, other breaks
    EXPECT_EQ(lines, same);
    EXPECT_NE(lines, shifted);
    // The vector lacks just the last line, which is empty, so equality has to look at the number
    // of lines as well as the text.
    EXPECT_FALSE(lines == std::vector<std::string>(expected.begin(), expected.end() - 1));
}

}  // namespace
}  // namespace kavrel
