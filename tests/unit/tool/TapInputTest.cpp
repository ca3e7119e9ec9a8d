// The taps every tap-reading command takes: in order, within the song, and quoted briefly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FakePitchBackend.h"
#include "FakeSongBackend.h"
#include "TempFolder.h"
#include "tool/SongCommands.h"
#include "tool/ToolCommands.h"

namespace kavrel::testing {
namespace {

// Holds quantise, pitches and snap to the same rules for taps read from standard input. The
// fixture registers one fake song, commands() supplies a valid command line for each subcommand,
// and run sends it through runTool with the taps as text. The tests cross these command lines with
// bad taps and expect the same wording after the subcommand's prefix. Line numbers in the messages
// refer to the input as written, blank lines included.
struct Outcome {
    int status;
    std::string out, err;
};

// A four-second song, and each command that reads taps from standard input.
class TapInput : public ::testing::Test {
  protected:
    TempFolder folder;
    FakeSongBackend songs;
    FakePitchBackend pitch;
    std::string song = folder.file("song.wav");

    TapInput() {
        std::ofstream(song) << "decoded by the fake";
        songs.files[song] = std::make_shared<DecodingScript>();
        songs.files[song]->song = pitchedSong({64, 67, 0, 72});
    }

    // In all three "-" names standard input, and the subcommand comes first so that tests can
    // build the error prefix from command[0].
    std::vector<std::vector<std::string>> commands() const {
        return {{"quantise", "-", "--quarter-ms", "600"},
                {"pitches", song, "--taps", "-"},
                {"snap", song, "--taps", "-"}};
    }

    Outcome run(const std::vector<std::string>& args, const std::string& taps) {
        std::istringstream in(taps);
        std::ostringstream out, err;
        const int status = runTool(args, in, out, err, {&songs, &pitch});
        return {status, out.str(), err.str()};
    }
};

TEST_F(TapInput, EveryCommandRefusesTapsOutOfOrderByTheirLine) {
    const struct {
        std::string taps;
        std::string message;
    } cases[] = {
        {"0\n1500\n750\n", "3行目の 750 が前の時刻より後ではありません"},
        {"0\n\n1500\n1500\n3000\n", "4行目の 1500 が前の時刻より後ではありません"},
        {"100\n50\n", "2行目の 50 が前の時刻より後ではありません"},
    };
    for (const auto& command : commands()) {
        for (const auto& c : cases) {
            const Outcome r = run(command, c.taps);
            EXPECT_EQ(r.status, kToolBadInput) << command[0] << ": " << c.taps;
            EXPECT_EQ(r.out, "") << command[0];
            EXPECT_EQ(r.err, "kavrel-tool " + command[0] +
                                 ": タップ時刻は早い順に並べてください: " + c.message + "\n");
        }
    }
}

TEST_F(TapInput, SongCommandsRefuseTapsAfterTheSongsEnd) {
    // For 3000, 5000, 6000, 7000 the first tap past the end is quoted with its line, and the other
    // two are given as a count.
    const struct {
        std::string taps;
        std::string message;  // empty: taken
    } cases[] = {
        {"0\n2000\n4000\n", ""},  // the last note ends with the song
        {"0\n2000\n4001\n", "タップ時刻が曲の長さ 4000 ms を超えています: 3行目の 4001"},
        {"3000\n\n5000\n6000\n7000\n",
         "タップ時刻が曲の長さ 4000 ms を超えています: 3行目の 5000 ほか2個"},
        // The tick counts of a melody tapped without the song.
        {"123456789\n123457389\n",
         "タップ時刻が曲の長さ 4000 ms を超えています: 1行目の 123456789 ほか1個"},
    };
    // quantise is left out because it takes no song whose length could limit the taps.
    for (const char* name : {"pitches", "snap"}) {
        for (const auto& c : cases) {
            const Outcome r = run({name, song, "--taps", "-"}, c.taps);
            if (c.message.empty()) {
                EXPECT_EQ(r.status, kToolDone) << name << ": " << r.err;
                EXPECT_EQ(r.err, "") << name;
            } else {
                EXPECT_EQ(r.status, kToolBadInput) << name << ": " << c.taps;
                EXPECT_EQ(r.out, "") << name;
                EXPECT_EQ(r.err, std::string("kavrel-tool ") + name + ": " + c.message + "\n");
            }
        }
    }
}

TEST_F(TapInput, LongInputIsQuotedByItsFirstCharactersOnly) {
    // 4,194,304 digits: a number far too large for an integer type, and a text that would flood
    // the terminal if it were echoed whole.
    const std::string huge(4 << 20, '9');
    // The limit of 32 characters includes whatever precedes the nines: "x" or "-" leaves room for
    // 31 of them, and "00000" for 27.
    const std::string quoted = std::string(32, '9') + "…";
    const std::string letters = "x" + huge;
    struct Case {
        std::vector<std::string> args;
        std::string taps;
        std::string message;
    };
    std::vector<Case> cases;
    for (const auto& command : commands()) {
        cases.push_back(
            {command, "0\n" + letters + "\n",
             "標準入力 の2行目がタップ時刻(ms)ではありません: " + letters.substr(0, 32) + "…"});
        // Text made of digits alone must still be refused when its value is too large for a time.
        cases.push_back(
            {command, "0\n100\n00000" + huge + "\n",
             "標準入力 の3行目がタップ時刻(ms)ではありません: 00000" + huge.substr(0, 27) + "…"});
    }
    cases.push_back(
        {{"quantise", "-", "--quarter-ms", huge},
         "0\n500\n",
         "--quarter-ms には4分音符の長さを4以上の整数(ms)で指定してください: " + quoted});
    cases.push_back({{"quantise", "-", "--quarter-ms", "600", "-" + huge},
                     "0\n500\n",
                     "不明なオプションです: -" + huge.substr(0, 31) + "…"});
    cases.push_back({{"snap", song, "--taps", "-", "-" + huge},
                     "0\n500\n",
                     "不明なオプションです: -" + huge.substr(0, 31) + "…"});
    for (const Case& c : cases) {
        const Outcome r = run(c.args, c.taps);
        EXPECT_EQ(r.status, kToolBadInput) << c.args[0];
        EXPECT_EQ(r.err, "kavrel-tool " + c.args[0] + ": " + c.message + "\n")
            << r.err.substr(0, 200);
    }
    // The phrase file commands quote their command line the same way.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "-", "--" + huge},
          std::vector<std::string>{huge, "work-kvrl.txt"},
          std::vector<std::string>{"list", "a-kvrl.txt", huge}}) {
        // These messages are followed by the usage text, so the size limit leaves room for that
        // while an echo of the 4 MB argument would exceed it.
        const Outcome r = run(args, "");
        EXPECT_EQ(r.status, kToolBadInput);
        EXPECT_LT(r.err.size(), 4000U) << r.err.substr(0, 200);
        // After "--" the quote has room for 30 nines. The two arguments without dashes show 32,
        // which also end in this text.
        EXPECT_NE(r.err.find(std::string(30, '9') + "…"), std::string::npos)
            << r.err.substr(0, 200);
    }
}

}  // namespace
}  // namespace kavrel::testing
