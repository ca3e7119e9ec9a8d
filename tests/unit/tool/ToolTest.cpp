// kavrel-tool on phrase files, as a user with many works would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "MidiCsv.h"
#include "tool/ToolCommands.h"

namespace kavrel {
namespace {

const std::string kSample = std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt";

// A work of two phrases: "a" holds C4 for a quarter and D4 for an eighth with no lead-in
// rest; "b" holds one dotted quarter E4 after a quarter-note rest, with flats.
std::string twoPhraseWork() {
    const std::string path = ::testing::TempDir() + "kavrel-tool-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             "-kvrl.txt";
    const char* lines[] = {
        "#START", "TITLE",       "two",         "SETTING", "100",   "600",  "0",    "",  "",
        "0",  // 3/4
        "DATA",   "MINIMUMONPU", "0",           "BIKOU",   "a",     "REST", "0",    "0", "0",
        "0",      "HAN-ON",      "1",           "1000",    "0",     "0",    "0",    "4", "4",
        "C",      "60",          "0",           "0",       "0",     "2",    "4",    "D", "62",
        "END",    "DATA",        "MINIMUMONPU", "0",       "BIKOU", "b",    "REST", "0", "1",
        "0",      "0",           "HAN-ON",      "0",       "0",     "0",    "0",    "0", "6",
        "4",      "E",           "64",          "END",     "#END"};
    std::ofstream file(path, std::ios::binary);
    for (const char* line : lines) {
        file << line << "\r\n";
    }
    return path;
}

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = runTool(args, out, err);
    return {status, out.str(), err.str()};
}

using testing::midicsv;

TEST(KavrelTool, ListsTheWorkAndItsPhrases) {
    const ToolRun r = run({"list", kSample});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "title: sample\n"
              "tempo: 120\n"
              "quarter note (ms): 500\n"
              "minimum resolution: 0 (１６分音符)\n"
              "minimum interval (ms): 502\n"
              "resolution (ms): 125\n"
              "time signature: 4/4\n"
              "phrase 1: intro\n"
              "  note rows: 2\n"
              "  total length (sixteenths): 5\n"
              "  lead-in rest (sixteenths): 2\n"
              "  accidentals: sharps (#優先)\n");
}

TEST(KavrelTool, KeysAreWhatSendKeyWouldType) {
    const std::string work = twoPhraseWork();
    struct Case {
        std::vector<std::string> args;
        std::string keys;
    } cases[] = {
        {{"keys", work, "--phrase", "a"},
         "Left Left 1 : 0 Right Right 6 0 Right 4 8 0 Left Left 4 8 0 Right Down 6 2 Right 2 4 0 "
         "Left Left 2 4 0 Right Down "},
        {{"keys", work, "--phrase", "2", "--start-bar", "3"},
         "Left Left 3 : 4 8 0 Right Right 6 4 Right 7 2 0 Left Left 7 2 0 Right Down "},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string joined = r.out;
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        EXPECT_EQ(joined, c.keys);
    }
}

TEST(KavrelTool, ExportsEveryPhraseEachFromANewBar) {
    const std::string work = twoPhraseWork();
    const std::string mid = ::testing::TempDir() + "kavrel-tool-all.mid";
    const ToolRun r = run({"export", work, "-o", mid});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        midicsv(mid),
        "0, 0, Header, 1, 3, 480\n"
        "1, 0, Start_track\n"
        "1, 0, Tempo, 600000\n"
        "1, 0, Time_signature, 3, 2, 24, 8\n"
        "1, 0, End_track\n"
        "2, 0, Start_track\n"
        "2, 0, Title_t, \"a\"\n"
        "2, 0, Note_on_c, 0, 60, 100\n"
        "2, 480, Note_off_c, 0, 60, 0\n"
        "2, 480, Note_on_c, 0, 62, 100\n"
        "2, 720, Note_off_c, 0, 62, 0\n"
        "2, 720, End_track\n"
        "3, 0, Start_track\n"
        "3, 0, Title_t, \"b\"\n"
        "3, 1920, Note_on_c, 0, 64, 100\n"  // bar 2 of 3/4 starts at 1440, plus a quarter rest
        "3, 2640, Note_off_c, 0, 64, 0\n"
        "3, 2640, End_track\n"
        "0, 0, End_of_file\n");
    const ToolRun one = run({"export", work, "--phrase", "b", "-o", mid});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(midicsv(mid).find("2, 480, Note_on_c, 0, 64, 100\n"), std::string::npos);
}

TEST(KavrelTool, BadInputEndsWithAMessageAndStatusTwo) {
    const std::string work = twoPhraseWork();
    const std::string notAWork = ::testing::TempDir() + "kavrel-tool-plain.txt";
    std::ofstream(notAWork) << "hello\n";
    const std::string broken = ::testing::TempDir() + "kavrel-tool-broken-kvrl.txt";
    std::ofstream(broken)
        << "#START\r\nTITLE\r\nx\r\nSETTING\r\n120\r\n500\r\nzero\r\n\r\n\r\n1\r\n#END\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "usage: kavrel-tool"},
        {{"list"}, "expected a command and a phrase file"},
        {{"play", work}, "unknown command play"},
        {{"list", work, "--loud"}, "unknown option --loud"},
        {{"list", "/nonexistent/work-kvrl.txt"}, "/nonexistent/work-kvrl.txt"},
        {{"list", notAWork}, "not a phrase file"},
        {{"list", broken}, "'zero' is not a valid integer value"},
        {{"keys", work, "--phrase", "c"}, "no phrase named or numbered c"},
        {{"keys", work, "--phrase", "3"}, "no phrase named or numbered 3"},
        {{"keys", work}, "keys needs --phrase"},
        {{"export", work}, "export needs -o"},
        {{"export", work, "-o"}, "-o needs a value"},
        {{"export", work, "-o", "/nonexistent/dir/out.mid"}, "out.mid"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kavrel-tool keys"), std::string::npos);
}

}  // namespace
}  // namespace kavrel
