// kavrel-tool pitches and snap over fake songs, a fake note model and set onsets.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "FakePitchBackend.h"
#include "FakeSongBackend.h"
#include "TempFolder.h"
#include "tool/SongCommands.h"
#include "tool/ToolCommands.h"

namespace kavrel::testing {
namespace {

// Runs the pitches and snap subcommands through runTool, with fakes in place of the song decoder
// and the note model. The fixture creates a song file and registers a script for its path; a test
// then changes that script, the onsets or the model's failure before calling run, which feeds the
// taps as standard input and collects the result. Song entries last one second each, so taps at
// whole seconds line up with them. Errors are compared in full, including the subcommand in their
// prefix.
struct Outcome {
    int status;
    std::string out, err;
};

class SongCommands : public ::testing::Test {
  protected:
    TempFolder folder;
    FakeSongBackend songs;
    FakePitchBackend pitch;
    std::string song = folder.file("song.wav");

    SongCommands() {
        // The content is not really decoded, but the file has to exist: a path with no file gets a
        // different refusal from a file that cannot be decoded.
        std::ofstream(song) << "decoded by the fake";
        songs.files[song] = std::make_shared<DecodingScript>();
        // One entry per second. The 0 is the second in which pitches is expected to be unsure.
        songs.files[song]->song = pitchedSong({64, 67, 0, 72});
    }

    // The backends are pointers to objects owned by the fixture or the test. A null pointer means
    // there is no such module here, which is a different case from a fake whose failure is set.
    Outcome run(const std::vector<std::string>& args, const std::string& taps,
                SongToolBackends backends) {
        std::istringstream in(taps);
        std::ostringstream out, err;
        const int status = runTool(args, in, out, err, backends);
        return {status, out.str(), err.str()};
    }
    Outcome run(const std::vector<std::string>& args, const std::string& taps) {
        return run(args, taps, {&songs, &pitch});
    }
};

TEST_F(SongCommands, PitchesPrintsTheCandidatesAndConfidenceOfEachNote) {
    const Outcome r = run({"pitches", song, "--taps", "-"}, "0\n1000\n2000\n3000\n4000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::string line;
    // Three whole numbers, a tab and a confidence with two decimals; regex_match requires the
    // entire line to fit.
    const std::regex format(R"((\d+) \d+ \d+\t([01]\.\d\d))");
    // Five taps bound four notes, since the last tap just ends the last note. For the third note
    // the candidate is not compared, because the low confidence is what tells the user to distrust
    // it.
    const struct {
        int first;
        bool sure;
    } expected[] = {{64, true}, {67, true}, {0, false}, {72, true}};
    for (const auto& note : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, format)) << line;
        if (note.sure) {
            EXPECT_EQ(std::stoi(parts[1]), note.first) << line;
            EXPECT_GT(std::stod(parts[2]), 0.5) << line;
        } else {
            EXPECT_LT(std::stod(parts[2]), 0.1) << line;
        }
    }
    // A fifth line would mean that the closing tap was taken for the start of a note.
    EXPECT_FALSE(std::getline(lines, line));
}

// --range is the window's "音域": C3–C6 unless given, as note names or MIDI numbers; a note
// outside it is never a guess, not even one the song plays alone.
TEST_F(SongCommands, PitchesKeepToTheRangeGiven) {
    // These are E2, D3 and D6. The default range is 48 to 84, so it shuts out both outer notes; 50
    // lies inside every range below and shows that the lines still match the notes.
    songs.files[song]->song = pitchedSong({40, 50, 86});
    // "C-1-Bb6" has a minus sign inside a note name, so it must split into C-1 (0) and Bb6 (94)
    // rather than at the first dash.
    const struct {
        std::vector<std::string> range;
        bool firstIs40, thirdIs86;
    } cases[] = {
        {{}, false, false},
        {{"--range", "E2-C6"}, true, false},
        {{"--range=c3-d6"}, false, true},
        {{"--range", "36-86"}, true, true},
        {{"--range", "C-1-Bb6"}, true, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"pitches", song, "--taps", "-"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const Outcome r = run(args, "0\n1000\n2000\n3000\n");
        const std::string name = c.range.empty() ? "default" : c.range.back();
        ASSERT_EQ(r.status, 0) << name << r.err;
        std::istringstream lines(r.out);
        std::vector<int> firsts;
        for (std::string line; std::getline(lines, line);) {
            // stoi stops at the first space, so this takes the first candidate and ignores the
            // rest of the line.
            firsts.push_back(std::stoi(line));
        }
        ASSERT_EQ(firsts.size(), 3U) << name << r.out;
        EXPECT_EQ(firsts[0] == 40, c.firstIs40) << name << r.out;
        EXPECT_EQ(firsts[1], 50) << name << r.out;
        EXPECT_EQ(firsts[2] == 86, c.thirdIs86) << name << r.out;
    }
}

// The song's second note (67) starts at 1,000 ms, which the note model hears; the mix's onsets
// have a clear attack at 950 ms besides (a drum), which only a tool without the model takes.
TEST_F(SongCommands, SnapMovesTapsOntoTheMelodysStartsAsTheWindowDoes) {
    // 400 values 10 ms apart cover the four seconds, which puts index 95 at 950 ms. The rest stays
    // flat at 0.1, so the mix has no other attack.
    OnsetCurve curve{0, 10, std::vector<float>(400, 0.1F)};
    curve.strength[94] = 0.5F;
    curve.strength[95] = 1.0F;
    songs.onsets = curve;
    FakePitchBackend failingPitch;
    failingPitch.failure = "model.json がありません";
    // The 970 ms tap is 20 ms from the drum but 30 ms from the melody's note. Going to the nearest
    // attack of the mix would give 950, so a result near 1000 shows that the model's melody was
    // used.
    const struct {
        const char* name;
        SongToolBackends backends;
        long from, to;  // where the second tap lands
    } cases[] = {
        {"the model's melody", {&songs, &pitch}, 995, 1001},
        {"the mix's onsets without a pitch module", {&songs, nullptr}, 935, 950},
        {"the mix's onsets without the model's weights", {&songs, &failingPitch}, 935, 950},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"snap", song, "--taps=-"}, "0\n970\n2000\n", c.backends);
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        std::istringstream lines(r.out);
        std::vector<long> taps;
        for (long tap = 0; lines >> tap;) {
            taps.push_back(tap);
        }
        ASSERT_EQ(taps.size(), 3U) << c.name << r.out;
        EXPECT_EQ(taps[0], 0) << c.name;
        EXPECT_GE(taps[1], c.from) << c.name;
        EXPECT_LE(taps[1], c.to) << c.name;
        EXPECT_EQ(taps[2], 2000) << c.name;
    }
}

// As the window plays it: as far as it goes, said on stderr.
TEST_F(SongCommands, ASongCutShortIsUsedAndSaid) {
    // A notice is not a failure: the status stays 0 and the results are still printed, with the
    // notice on the other stream so that it does not mix with the numbers.
    songs.files[song]->notice = "「song.wav」は 0:04.0 までしか読めませんでした";
    for (const char* command : {"pitches", "snap"}) {
        const Outcome r = run({command, song, "--taps", "-"}, "0\n1000\n2000\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out, "") << command;
        EXPECT_EQ(r.err, std::string("kavrel-tool ") + command +
                             ": 「song.wav」は 0:04.0 までしか読めませんでした\n");
    }
}

TEST_F(SongCommands, RefusesBadInputWithAMessageAndStatus2) {
    const std::string kBadRange =
        "--range は 下限-上限 の音名か MIDI ノート番号で指定してください(例 E2-C6、40-84): ";
    // This file exists but has no entry in songs.files, so its refusal comes from decoding and not
    // from the check for a missing file.
    const std::string undecodable = folder.file("noise.mp3");
    std::ofstream(undecodable) << "not a song";
    const std::string missing = folder.file("missing.wav");
    struct Case {
        std::vector<std::string> args;
        std::string taps;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"pitches", missing, "--taps", "-"}, "0\n500\n", "曲のファイルがありません: " + missing},
        {{"snap", missing, "--taps", "-"}, "0\n", "曲のファイルがありません: " + missing},
        {{"pitches", undecodable, "--taps", "-"}, "0\n500\n", "この曲は開けません: " + undecodable},
        {{"pitches", song, "--taps", "-"},
         "0\n500\n400\n",
         "タップ時刻は早い順に並べてください: 3行目の 400 が前の時刻より後ではありません"},
        {{"snap", song, "--taps", "-"},
         "0\n500\n500\n",
         "タップ時刻は早い順に並べてください: 3行目の 500 が前の時刻より後ではありません"},
        {{"pitches", song, "--taps", "-"},
         "0\n\nabc\n",
         "標準入力 の3行目がタップ時刻(ms)ではありません: abc"},
        {{"snap", song, "--taps", "-"},
         "-20\n",
         "標準入力 の1行目がタップ時刻(ms)ではありません: -20"},
        {{"snap", song, "--taps", "-"}, "\n\n", "タップ時刻がありません"},
        {{"pitches", song, "--taps", "-"},
         "500\n",
         "音符の始まりと最後の音符の終わりに、タップ時刻が2つ以上必要です"},
        {{"pitches", song, "--taps", missing}, "", missing + " を開けません"},
        {{"pitches", song},
         "0\n500\n",
         "--taps でタップ時刻のファイルを指定してください(標準入力は -)"},
        {{"snap", "--taps", "-"}, "0\n", "曲のファイルを1つ指定してください"},
        {{"snap", song, song, "--taps", "-"}, "0\n", "曲のファイルを1つ指定してください"},
        {{"snap", song, "--taps"}, "", "--taps の値がありません"},
        {{"pitches", song, "--tap", "-"}, "0\n500\n", "不明なオプションです: --tap"},
        {{"pitches", song, "--taps", "-", "--range"}, "0\n500\n", "--range の値がありません"},
        {{"snap", song, "--taps", "-", "--range", "C6-E2"},
         "0\n",
         "--range の下限が上限より高い音です: C6-E2"},
        {{"pitches", song, "--taps", "-", "--range=E2"}, "0\n500\n", kBadRange + "E2"},
        {{"snap", song, "--taps", "-", "--range", "H2-C6"}, "0\n", kBadRange + "H2-C6"},
        {{"pitches", song, "--taps", "-", "--range", "40-128"}, "0\n500\n", kBadRange + "40-128"},
        {{"pitches", song, "--taps", "-", "--range", "E2-" + std::string(5000, '9')},
         "0\n500\n",
         kBadRange + "E2-" + std::string(29, '9') + "…"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args, c.taps);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "");
        // Comparing the whole text also shows that no usage text follows the message.
        EXPECT_EQ(r.err, "kavrel-tool " + c.args[0] + ": " + c.message + "\n");
    }
}

TEST_F(SongCommands, SaysWhenTheSongCannotBeHeard) {
    // songs.onsets stays unset in this test, so snap has neither the model nor the mix's onsets to
    // work from. With a curve set, the same failure lets snap succeed.
    pitch.failure = "model.json がありません";
    const struct {
        std::vector<std::string> args;
        // The empty braces supply no backend at all, and it is the lack of a song backend that
        // gets reported.
        SongToolBackends backends;
        std::string message;
    } cases[] = {
        {{"pitches", song, "--taps", "-"},
         {&songs, &pitch},
         "音の高さを聴き取るモデルを読み込めません: model.json がありません"},
        {{"pitches", song, "--taps", "-"},
         {&songs, nullptr},
         "この環境では音の高さを聴き取れません"},
        {{"snap", song, "--taps", "-"}, {&songs, &pitch}, "曲の発音の位置を調べられません"},
        {{"snap", song, "--taps", "-"}, {}, "この環境では曲を開けません"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args, "0\n500\n", c.backends);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, "kavrel-tool " + c.args[0] + ": " + c.message + "\n");
    }
}

}  // namespace
}  // namespace kavrel::testing
