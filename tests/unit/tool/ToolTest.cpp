// kavrel-tool on phrase files, as a user with many works would run it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "FifoReader.h"
#include "MidiCsv.h"
#include "TempFolder.h"
#include "tool/ToolCommands.h"

namespace kavrel {
namespace {

// Exercises list, keys and export on phrase files, from the command line down to the bytes
// written. Tests build small works line by line or use the sample fixture, call runTool through
// run, and compare the text output, or read an exported MIDI file back as CSV through midicsv.
// Tests that need their own standard input or a failing output stream call runTool directly. The
// statuses separate bad input from output that could not be written, and messages go to standard
// error so that a MIDI file sent to standard output stays intact.
const std::string kSample = std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt";

// A work of two phrases: "a" holds C4 for a quarter and D4 for an eighth with no lead-in
// rest; "b" holds one dotted quarter E4 after a quarter-note rest, with flats.
std::string twoPhraseWork() {
    // The running test's name goes into the file name, so tests do not overwrite each other's
    // work. current_test_info() is null outside a test, so this must be called from within one.
    const std::string path = testing::scratchFile(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-kvrl.txt");
    // After HAN-ON come the accidental flag and the first tap time, then seven lines for each
    // note; the last four of these are the length in sixteenths, the octave, the letter and the
    // MIDI number. So "4", "4", "C", "60" is a quarter C4, and "6", "4", "E", "64" a dotted
    // quarter E4. Dropping a single line shifts every value after it.
    const char* lines[] = {
        "#START", "TITLE",       "two",         "SETTING", "100",   "600",  "0",    "",  "",
        "0",  // 3/4
        "DATA",   "MINIMUMONPU", "0",           "BIKOU",   "a",     "REST", "0",    "0", "0",
        "0",      "HAN-ON",      "1",           "1000",    "0",     "0",    "0",    "4", "4",
        "C",      "60",          "0",           "0",       "0",     "2",    "4",    "D", "62",
        "END",    "DATA",        "MINIMUMONPU", "0",       "BIKOU", "b",    "REST", "0", "1",
        "0",      "0",           "HAN-ON",      "0",       "0",     "0",    "0",    "0", "6",
        "4",      "E",           "64",          "END",     "#END"};
    // Binary mode keeps the CR LF written below exactly as it is on every platform.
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

// Uses the runTool overload without an input stream, so it suits command lines that name a real
// file.
ToolRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = runTool(args, out, err);
    return {status, out.str(), err.str()};
}

using testing::midicsv;

// Binary mode matters here too, since the result is compared byte for byte with MIDI data.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KavrelTool, ListsTheWorkAndItsPhrases) {
    const ToolRun r = run({"list", kSample});
    EXPECT_EQ(r.status, 0) << r.err;
    // The times agree with each other: at tempo 120 a quarter lasts 60000 / 120 = 500 ms, and a
    // sixteenth 500 / 4 = 125 ms.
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
    // Numbers are typed digit by digit, with lengths in ticks at 480 to the quarter: 4 sixteenths
    // give "4 8 0", 2 give "2 4 0" and 6 give "7 2 0". The second case picks "b" by its number,
    // and its quarter rest turns into the offset 480 after bar 3.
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
        // Each key is on a line of its own, so the final line end becomes the trailing space in
        // the expected strings.
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        EXPECT_EQ(joined, c.keys);
    }
}

TEST(KavrelTool, ExportsEveryPhraseEachFromANewBar) {
    const std::string work = twoPhraseWork();
    const std::string mid = testing::scratchFile("all.mid");
    const ToolRun r = run({"export", work, "-o", mid});
    ASSERT_EQ(r.status, 0) << r.err;
    // Tempo is in microseconds per quarter (600 ms), and the time signature's 2 is a power of two,
    // so 3, 2 reads 3/4. Phrase "a" ends at 720, halfway through its 1440-tick bar, and "b" still
    // waits for the next bar. Its 6 sixteenths last 720 ticks, from 1920 to 2640.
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
    // Exported alone, "b" has no earlier phrase to wait for, so just its own quarter rest comes
    // before the note: 480 instead of 1920.
    const ToolRun one = run({"export", work, "--phrase", "b", "-o", mid});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(midicsv(mid).find("2, 480, Note_on_c, 0, 64, 100\n"), std::string::npos);
}

TEST(KavrelTool, BadInputEndsWithAMessageAndStatusTwo) {
    const std::string work = twoPhraseWork();
    const std::string notAWork = testing::scratchFile("plain.txt");
    std::ofstream(notAWork) << "hello\n";
    const std::string broken = testing::scratchFile("broken-kvrl.txt");
    std::ofstream(broken)
        << "#START\r\nTITLE\r\nx\r\nSETTING\r\n120\r\n500\r\nzero\r\n\r\n\r\n1\r\n#END\r\n";
    const std::string fifo = testing::scratchFile("fifo-kvrl.txt");
    // mkfifo fails if the path already exists, so a FIFO left by an interrupted run has to go
    // first.
    std::filesystem::remove(fifo);
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test; the
    // tool has to notice the file type without waiting for data.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
        // True for mistakes in the command line itself, which are answered with the usage text.
        // Problems with the file, the phrase or the bar get the message alone.
        bool usage;
    } cases[] = {
        {{}, "コマンドとフレーズファイルを指定してください", true},
        {{"list"}, "フレーズファイルを指定してください", true},
        {{"play", work}, "知らないコマンドです: play", true},
        {{"list", work, "--loud"}, "知らないオプションです: --loud", true},
        {{"list", work, "-x"}, "知らないオプションです: -x", true},
        {{"list", work, "extra"}, "引数が多すぎます: extra", true},
        {{"keys", work, "--phrase", "a", "--phrase", "b"},
         "オプション --phrase が2回指定されています",
         true},
        {{"export", work, "-o", "a.mid", "--output=b.mid"},
         "オプション --output が2回指定されています",
         true},
        {{"list", work, "--phrase", "a"}, "list は --phrase をとりません", true},
        {{"export", work, "-o", "a.mid", "--start-bar", "2"},
         "export は --start-bar をとりません",
         true},
        {{"keys", work, "--phrase", "a", "-o", "a.mid"}, "keys は --output をとりません", true},
        {{"keys", work}, "keys には --phrase 名前か番号 が必要です", true},
        {{"export", work}, "export には -o OUT.mid が必要です", true},
        {{"export", work, "-o"}, "-o には値が必要です", true},
        {{"list", "/nonexistent/work-kvrl.txt"},
         "ファイル「/nonexistent/work-kvrl.txt」を読み込めません: No such file or directory",
         false},
        {{"list", fifo},
         "ファイル「" + fifo + "」を読み込めません: 通常のファイルではありません(FIFO)",
         false},
        {{"list", notAWork},
         "はフレーズファイルではありません(1行目が#STARTではありません)",
         false},
        {{"list", broken},
         "を最後まで読めません: 7行目(タイトルと設定): "
         "最小分解能(SETTINGの3番目)「zero」が整数ではありません",
         false},
        {{"keys", work, "--phrase", "c"}, "その名前または番号のフレーズはありません: c", false},
        {{"keys", work, "--phrase", "3"}, "その名前または番号のフレーズはありません: 3", false},
        {{"keys", work, "--phrase", "1", "--start-bar", "x"},
         "フレーズ1「a」のキーを作れません: 開始小節数「x」は整数ではありません",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, kToolBadInput);
        EXPECT_NE(r.err.find("kavrel-tool: "), std::string::npos) << r.err;
        // The added line end makes sure the message finishes its line, so extra words after it
        // would fail the check.
        EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("使い方: kavrel-tool") != std::string::npos, c.usage) << r.err;
        EXPECT_EQ(r.out, "");
    }
    std::filesystem::remove(fifo);
}

TEST(KavrelTool, HelpAndVersionWorkAnywhere) {
    // A request for help wins over other mistakes: the last command line has an unknown option and
    // still succeeds.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"-h"},
                                               {"help"},
                                               {"list", "--help"},
                                               {"export", "x", "--loud", "--help"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("kavrel-tool keys"), std::string::npos);
        EXPECT_NE(r.out.find("終了ステータス: 0 成功、1 出力を書き込めない、2 入力の誤り"),
                  std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"keys", "--version", "x"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "kavrel-tool " KAVREL_TEST_VERSION "\n");
    }
}

TEST(KavrelTool, AnOutputThatCannotBeWrittenEndsWithStatusOne) {
    const std::string work = twoPhraseWork();
    const std::string folder = testing::scratchFile("out");
    // A leftover read-only file from an earlier run could not be rewritten below, so the folder is
    // rebuilt from nothing.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string readOnly = folder + "/read-only.mid";
    std::ofstream(readOnly) << "keep";
    // The owner may read but not write, and the content is checked afterwards to show that a
    // refused export leaves the existing file as it was.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    struct Case {
        std::string output;
        std::string message;
    } cases[] = {
        {"/nonexistent/dir/out.mid",
         "ファイル「/nonexistent/dir/out.mid」を保存できません: No such file or directory"},
        {folder, "ファイル「" + folder + "」を保存できません: フォルダーです"},
        {readOnly, "ファイル「" + readOnly +
                       "」を保存できません: 書き込みが許可されていません(読み取り専用)"},
    };
    for (const Case& c : cases) {
        // The work itself is valid in these cases, so the status must be the one for failed
        // writing and not the one for bad input.
        const ToolRun r = run({"export", work, "-o", c.output});
        EXPECT_EQ(r.status, kToolWriteFailed);
        EXPECT_EQ(r.err, "kavrel-tool: " + c.message + "\n");
    }
    EXPECT_EQ(fileBytes(readOnly), "keep");

    // Standard output that fails.
    std::ostringstream failing;
    // A stream with badbit set drops what is written to it without throwing, so the tool has to
    // check the stream's state to find out. run() makes its own healthy stream, hence the direct
    // call.
    failing.setstate(std::ios::badbit);
    std::istringstream none;
    std::ostringstream err;
    EXPECT_EQ(runTool({"export", work, "-o", "-"}, none, failing, err), kToolWriteFailed);
    EXPECT_EQ(err.str(), "kavrel-tool: 標準出力に書き込めません\n");
    std::filesystem::remove_all(folder);
}

TEST(KavrelTool, AMinusReadsStandardInputAndWritesStandardOutput) {
    std::istringstream in(fileBytes(kSample));
    std::ostringstream out, err;
    EXPECT_EQ(runTool({"list", "-"}, in, out, err), 0) << err.str();
    EXPECT_EQ(out.str().substr(0, 14), "title: sample\n");

    const std::string mid = testing::scratchFile("stdout.mid");
    // The export to a file serves as the reference for the export to standard output below.
    ASSERT_EQ(run({"export", kSample, "-o", mid}).status, 0);
    // The command above has already read from the first stream, so this one gets a fresh copy of
    // the sample.
    std::istringstream in2(fileBytes(kSample));
    std::ostringstream midi, err2;
    EXPECT_EQ(runTool({"export", "-", "-o", "-"}, in2, midi, err2), 0) << err2.str();
    EXPECT_EQ(midi.str(), fileBytes(mid));  // only the file: no message on stdout
    EXPECT_EQ(err2.str(), "");

    // Standard input has no path, so the message must call it 標準入力 where a file name would stand.
    std::istringstream notAWork("hello");
    std::ostringstream out3, err3;
    EXPECT_EQ(runTool({"list", "-"}, notAWork, out3, err3), kToolBadInput);
    EXPECT_EQ(
        err3.str(),
        "kavrel-tool: "
        "ファイル「標準入力」はフレーズファイルではありません(1行目が#STARTではありません)\n");
}

TEST(KavrelTool, AFifoOutputIsWrittenInPlace) {
    const std::string fifo = testing::scratchFile("out-fifo.mid");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to be open before the export starts: opening a FIFO for writing blocks, or
    // fails in non-blocking mode, while nobody reads it.
    testing::FifoReader reader(fifo);
    ASSERT_TRUE(reader.isOpen());
    const ToolRun r = run({"export", kSample, "-o", fifo});
    EXPECT_EQ(r.status, 0) << r.err;
    // "MThd" opens the header chunk of a Standard MIDI File.
    EXPECT_EQ(reader.takeAll().substr(0, 4), "MThd");
    // Writing a temporary file and renaming it over the path would leave a regular file here, and
    // the reader would get nothing.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    std::filesystem::remove(fifo);
}

// A phrase stored before the analysis has no lengths: listed, skipped by a whole export,
// refused by name when chosen.
TEST(KavrelTool, APhraseStoredBeforeTheAnalysisIsListedAndNotExported) {
    const std::string path = testing::scratchFile("unanalysed-kvrl.txt");
    {
        // The inner block closes the file, so that its contents are written out before the tool
        // opens it. The first phrase has tap times and intervals (1000, then 1500 and 500) but
        // empty lengths and pitches; the second is complete.
        std::ofstream file(path, std::ios::binary);
        for (const char* line : {"#START", "TITLE", "u",    "SETTING",
                                 "120",    "500",   "0",    "",
                                 "",       "1",     "DATA", "MINIMUMONPU",
                                 "0",      "BIKOU", "taps", "REST",
                                 "0",      "0",     "0",    "0",
                                 "HAN-ON", "1",     "1000", "1500",
                                 "500",    "",      "",     "",
                                 "",       "",      "2000", "500",
                                 "",       "",      "",     "",
                                 "",       "END",   "DATA", "MINIMUMONPU",
                                 "0",      "BIKOU", "done", "REST",
                                 "0",      "0",     "0",    "0",
                                 "HAN-ON", "1",     "0",    "0",
                                 "0",      "0",     "4",    "4",
                                 "C",      "60",    "END",  "#END"}) {
            file << line << "\r\n";
        }
    }
    const ToolRun listed = run({"list", path});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Both rows are counted although they have no lengths, and the total is left empty rather than
    // shown as 0.
    EXPECT_NE(listed.out.find("phrase 1: taps\n"
                              "  note rows: 2\n"
                              "  total length (sixteenths): \n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("phrase 2: done\n"), std::string::npos) << listed.out;

    const std::string mid = testing::scratchFile("unanalysed.mid");
    // Skipping one phrase is not an error: the status is 0, the warning goes to standard error,
    // and the count on standard output covers just the phrase that was written.
    const ToolRun all = run({"export", path, "-o", mid});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err,
              "kavrel-tool: フレーズ1「taps」は音符長がありません(解析前に保存されたフレーズです)。"
              "書き出さずに飛ばします\n");
    EXPECT_EQ(all.out, "書き出しました: " + mid + "(フレーズ1個)\n");
    // "done" takes track 2, directly after the tempo track, so the skipped phrase leaves no empty
    // track behind.
    EXPECT_NE(midicsv(mid).find("2, 0, Title_t, \"done\"\n"), std::string::npos);

    // Here the user asked for this very phrase, so there is nothing left to do and the command
    // fails. The message is the same except for the sentence about skipping.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"export", path, "--phrase", "taps", "-o", mid}, {"keys", path, "--phrase", "1"}}) {
        const ToolRun one = run(args);
        EXPECT_EQ(one.status, kToolBadInput);
        EXPECT_EQ(
            one.err,
            "kavrel-tool: フレーズ1「taps」は音符長がありません(解析前に保存されたフレーズです)\n");
    }
}

TEST(KavrelTool, AMelodyTheFormatCannotHoldIsRefusedNamingThePhraseAndRow) {
    const std::string path = testing::scratchFile("long-kvrl.txt");
    {
        // The length of 35791395 sixteenths comes to 35791395 * 120 = 4294967400 ticks, which is
        // 104 more than 2^32. In 32-bit arithmetic it would wrap to 104 and pass for a short note,
        // so the limit has to be tested before the value can overflow.
        std::ofstream file(path, std::ios::binary);
        for (const char* line :
             {"#START", "TITLE", "l",        "SETTING",     "120",    "500",   "0",    "",
              "",       "1",     "DATA",     "MINIMUMONPU", "0",      "BIKOU", "long", "REST",
              "0",      "0",     "0",        "0",           "HAN-ON", "1",     "0",    "0",
              "0",      "0",     "35791395", "4",           "C",      "60",    "END",  "#END"}) {
            file << line << "\r\n";
        }
    }
    const ToolRun r = run({"export", path, "-o", testing::scratchFile("long.mid")});
    EXPECT_EQ(r.status, kToolBadInput);
    // 268435455 is 2^28 - 1, the largest value that a MIDI file's four-byte variable-length number
    // holds. Divided by 120 ticks it gives 2236962 whole sixteenths. The melody is at fault and
    // not the output, so the status is the one for bad input.
    EXPECT_EQ(r.err,
              "kavrel-tool: フレーズ1「long」を書き出せません: 1行目で、MIDIファイルに書ける長さ("
              "268435455ティック、16分音符2236962個)を超えます\n");
}

}  // namespace
}  // namespace kavrel
