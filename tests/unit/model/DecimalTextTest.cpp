/*
 * Pins how decimal text becomes a 32-bit integer and back. toInt() takes an optional sign and
 * ASCII digits over the full int32_t range and throws ConversionError for the other texts tried
 * here. The messages are compared word for word, so a change of wording fails these tests.
 */
#include <gtest/gtest.h>

#include "model/DecimalText.h"

namespace kavrel {
namespace {

TEST(DecimalText, AcceptsSignedDecimalWithinThirtyTwoBits) {
    const std::pair<const char*, int32_t> cases[] = {
        {"0", 0},
        {"60", 60},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(toInt(text), value) << text;
    }
}

TEST(DecimalText, RejectsEverythingElseWithTheFrameworkWording) {
    const char* bad[] = {"",
                         " ",
                         " 1",
                         "1 ",
                         "abc",
                         "1a",
                         "-",
                         "+",
                         "1.5",
                         "0x10",
                         "2147483648",
                         "-2147483649",
                         "99999999999999999999",
                         "１２"};
    for (const char* text : bad) {
        try {
            // Coming back from this call is the failure: the next line records it, and the loop
            // still tries the remaining texts.
            toInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "「" + std::string(text) + "」は整数ではありません");
        }
    }
}

TEST(DecimalText, AConversionErrorNamesWhereTheTextStood) {
    EXPECT_STREQ(ConversionError("abc", "3行目の音符長").what(),
                 "3行目の音符長「abc」は整数ではありません");
    EXPECT_STREQ(ConversionError("", "3行目の音符長").what(), "3行目の音符長が空です");
    // Of the 100 digits the message keeps 32 and puts an ellipsis for the rest.
    EXPECT_STREQ(ConversionError(std::string(100, '7'), "開始小節数").what(),
                 ("開始小節数「" + std::string(32, '7') + "…」は整数ではありません").c_str());
}

TEST(DecimalText, TickCountsAboveTheSignedRangeShowNegative) {
    // 2147483648 is 2^31, whose bits read as signed are -2^31. 4294967295 has all bits set and
    // reads as -1, and toUInt32() takes that text back to the same count.
    EXPECT_EQ(toSignedText(2147483648u), "-2147483648");
    EXPECT_EQ(toSignedText(4294967295u), "-1");
    EXPECT_EQ(toUInt32("-1"), 4294967295u);
}

}  // namespace
}  // namespace kavrel
