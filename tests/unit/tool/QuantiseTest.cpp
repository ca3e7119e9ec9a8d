// kavrel-tool quantise: tap times in, note lengths out, as "解析" and "テンポで解析" give them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempFolder.h"
#include "tool/QuantiseCommand.h"
#include "tool/ToolCommands.h"

namespace kavrel {
namespace {

// Checks how taps become note lengths and how bad requests are refused. The tests mainly hand a
// string of taps to runQuantise through quantiseTaps, which returns the status and both output
// streams in an Outcome; the file and help cases go through runTool instead, so they also cover
// how the subcommand is reached. A successful run prints one length in sixteenths per interval, so
// n taps give n - 1 lines. A refused one returns 2 and leaves standard output empty.
struct Outcome {
    int status;
    std::string out, err;
};

// The leading "-" makes runQuantise read the taps from the in-memory stream; args is a copy, so
// inserting it leaves the caller's table alone.
Outcome quantiseTaps(const std::string& taps, std::vector<std::string> args) {
    std::istringstream in(taps);
    std::ostringstream out, err;
    args.insert(args.begin(), "-");
    const int status = runQuantise(args, in, out, err);
    return {status, out.str(), err.str()};
}

std::string tapFile(const std::string& name, const std::string& text) {
    const std::string path = testing::scratchFile(name + ".txt");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Eighths, quarters and halves at 100 bpm, tapped a little early or late: the shortest
// interval, 262 ms, is an eighth.
const std::string kTune = "1000\n1325\n1601\n2219\n2509\n4881\n5143\n";

TEST(Quantise, PrintsOneLengthPerIntervalUnderEitherRule) {
    // By tempo a sixteenth is 600 / 4 = 150 ms, so 2372 ms gives 15.8, rounded to 16. By shortest,
    // the 262 ms interval sets the unit: taken as a sixteenth it gives 2372 / 262 = 9, and taken
    // as an eighth it gives a unit of 131 ms and 18.
    struct Case {
        std::vector<std::string> args;
        std::string lengths;
    } cases[] = {
        {{"--quarter-ms", "600"}, "2\n2\n4\n2\n16\n2\n"},
        {{"--quarter-ms", "600", "--by", "tempo", "--minimum-note", "2"}, "2\n2\n4\n2\n16\n2\n"},
        {{"--quarter-ms", "600", "--by", "shortest"}, "1\n1\n2\n1\n9\n1\n"},
        {{"--by", "shortest", "--minimum-note", "8", "--quarter-ms", "600"}, "2\n2\n5\n2\n18\n2\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = quantiseTaps(kTune, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.lengths);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Quantise, ReadsTheTimingColumnAsItIsWritten) {
    // CR LF line ends, blank lines, blanks around a number, and the tick counter passing
    // 2147483647, where the timing column turns negative.
    const std::string taps = "2147483300\r\n\r\n  2147483600 \r\n-2147483096\r\n-2147482496\r\n";
    // From 2147483600 to -2147483096 is 600 ms when the difference is taken modulo 2^32, hence 4
    // sixteenths.
    const Outcome r = quantiseTaps(taps, {"--quarter-ms", "600"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n4\n4\n");
}

TEST(Quantise, ReachedThroughTheToolWithAFile) {
    std::ostringstream out, err;
    const int status =
        runTool({"quantise", tapFile("tune", kTune), "--quarter-ms", "600"}, out, err);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str(), "2\n2\n4\n2\n16\n2\n");
    std::ostringstream help;
    runTool({"--help"}, help, err);
    EXPECT_NE(help.str().find("kavrel-tool quantise TAPS --quarter-ms N"), std::string::npos);
}

TEST(Quantise, BadInputEndsWithAMessageAndStatusTwo) {
    // A quarter of 3 ms sits just below the accepted minimum. Two equal taps are refused because
    // times must strictly increase.
    struct Case {
        std::string taps;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {kTune, {}, "--quarter-ms で4分音符の長さ(ms)を指定してください"},
        {kTune, {"--quarter-ms"}, "--quarter-ms の値がありません"},
        {kTune, {"--quarter-ms", "abc"}, "4以上の整数(ms)で指定してください: abc"},
        {kTune, {"--quarter-ms", "3"}, "4以上の整数(ms)で指定してください: 3"},
        {kTune, {"--quarter-ms", "600", "--by", "longest"}, "tempo か shortest"},
        {kTune, {"--quarter-ms", "600", "--minimum-note", "32"}, "16、8、4、2"},
        {kTune, {"--quarter-ms", "600", "--loud"}, "不明なオプションです: --loud"},
        {kTune, {"--quarter-ms", "600", "extra"}, "タップ時刻のファイルを1つ指定してください"},
        {"1000\n1300\n13o0\n",
         {"--quarter-ms", "600"},
         "3行目がタップ時刻(ms)ではありません: 13o0"},
        {"1000\n", {"--quarter-ms", "600"}, "タップ時刻が2つ以上必要です"},
        {"", {"--quarter-ms", "600"}, "タップ時刻が2つ以上必要です"},
        {"1000\n1000\n1300\n",
         {"--quarter-ms", "600"},
         "2行目の 1000 が前の時刻より後ではありません"},
        // The shortest rule's own refusal: a half note of 7 ms makes a sixteenth of 0 ms.
        {"0\n7\n600\n",
         {"--quarter-ms", "600", "--by", "shortest", "--minimum-note", "2"},
         "16分音符の長さが0msになる"},
    };
    for (const Case& c : cases) {
        const Outcome r = quantiseTaps(c.taps, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // quantiseTaps puts "-" first, so the path that cannot be opened is given to runTool instead.
    std::ostringstream out, err;
    EXPECT_EQ(runTool({"quantise", "/nonexistent/taps.txt", "--quarter-ms", "600"}, out, err), 2);
    EXPECT_NE(err.str().find("/nonexistent/taps.txt を開けません"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace kavrel
