/*
 * Saves works as phrase files and opens them again, checking the bytes, the parsed phrases and
 * settings, and the messages for files that cannot be read or written. A round trip runs from the
 * workspace through text or CP932 bytes, then back through decoding, parsing and applying to the
 * workspace. The fixture's read helpers stand in for opening a file, so a failure ends up in the
 * dialogs that the tests inspect. Tests share the form's workspace between their own steps, and
 * fillSampleWork must be followed by storePhraseAsNew, because filling alone leaves the phrase
 * book empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "PhraseSamples.h"
#include "TempFolder.h"
#include "form/Resets.h"
#include "phrases/FileAccess.h"
#include "phrases/LineValues.h"
#include "phrases/PhraseFile.h"
#include "phrases/SaveAndOpen.h"
#include "phrases/TextCodec.h"

namespace kavrel::testing {
namespace {

// Expected bytes for the sample work with its one phrase stored. Several tests also edit a copy of
// it by searching for "sample", "intro" or a run of note lines, so those texts must stay in it.
const std::string kSampleFile = std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt";

// Puts eol after the last line too: {"a", "b"} with "\n" gives "a\nb\n", and an empty list gives
// empty text.
std::string joined(const std::vector<std::string>& lines, const char* eol) {
    std::string text;
    for (const auto& line : lines) {
        text += line + eol;
    }
    return text;
}

class PhraseFileTest : public FormFixture {
  protected:
    // Reads `lines` as an opened phrase file would be, through the form's error boundary.
    void read(const std::vector<std::string>& lines) { readText(joined(lines, "\r\n")); }
    // Clears the dialogs first, so that a test reading several times sees the messages of its
    // latest read alone.
    void readText(const std::string& text) {
        dialogs.clear();
        try {
            PhraseFileContent content = parsePhraseFile(text);
            // The parser hands back a fault as a value, together with what it read before it.
            // Throwing here, ahead of applyOpenedFile, keeps a half-read file out of the work and
            // sends the fault to the same handler as other exceptions.
            if (content.fault) {
                throw PhraseFileError(describeFault(*content.fault));
            }
            applyOpenedFile(ws(), std::move(content));
        } catch (const std::exception& e) {
            dialogs.showError(e.what());
        }
    }

    // Names in book order, copied out, so the result stays valid when the book is replaced
    // afterwards.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& p : form.workspace().work.phrases.phrases()) {
            result.push_back(p.name);
        }
        return result;
    }

    TempFolder folder;
};

TEST_F(PhraseFileTest, TheSampleWorkIsWrittenByteForByteAndReadBackToTheSameBook) {
    fillSampleWork(ws());
    // Moves the filled phrase into the book; without this the file would hold just its header and
    // #END.
    form.storePhraseAsNew();
    const std::string bytes = phraseFileBytes(ws().work);
    EXPECT_EQ(bytes, readBytes(kSampleFile));

    // This reference follows the live workspace, which newWork is about to reset. The book and
    // settings are therefore copied here, or the comparisons below would check the workspace
    // against itself.
    const Workspace& written = ws();
    const PhraseBook book = written.work.phrases;
    const WorkSettings before = written.work.settings;
    newWork(ws());
    // A value the file does not hold, so that FourFour below can only come from reading it.
    ws().work.settings.timeSignature = TimeSignature::ThreeFour;
    readText(readFileText(kSampleFile));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().work.phrases.phrases(), book.phrases());
    EXPECT_EQ(ws().work.settings.title, "sample");
    EXPECT_EQ(ws().work.settings.tempo, before.tempo);
    EXPECT_EQ(ws().work.settings.quarterNoteMs, before.quarterNoteMs);
    EXPECT_EQ(ws().work.settings.minimumResolution, before.minimumResolution);
    EXPECT_EQ(ws().work.settings.minimumInterval, before.minimumInterval);
    EXPECT_EQ(ws().work.settings.resolution, before.resolution);
    EXPECT_EQ(ws().work.settings.timeSignature, TimeSignature::FourFour);
    EXPECT_EQ(ws().view.barRoll.header[0], "4");  // the time signature's handler ran
    // Opening a file leaves no phrase selected, even though the book has one.
    EXPECT_EQ(ws().view.selectedPhrase, -1);
}

TEST_F(PhraseFileTest, ARestIsWrittenInItsPitchLinesAndAFileWithoutRestsReadsAsBefore) {
    // The sample's second note as a rest: its octave "-", "休符" in Shift-JIS, no note number.
    const std::string sampleBytes = readBytes(kSampleFile);
    const std::string sampleNote = "3\r\n4\r\nG\r\n67\r\nEND";
    const std::string restLines = "3\r\n-\r\n\x8B\x78\x95\x84\r\n\r\nEND";
    // Must hold before the replace below, since std::string::replace throws std::out_of_range when
    // given npos as its position.
    ASSERT_NE(sampleBytes.find(sampleNote), std::string::npos);
    std::string restBytes = sampleBytes;
    // Both texts have four values before END, with an empty line where the note number was. Values
    // in a phrase are read by position, so dropping that line would shift what follows.
    restBytes.replace(restBytes.find(sampleNote), sampleNote.size(), restLines);

    // The bytes member is a reference, so the two strings above must outlive the table. In steps a
    // dot marks an empty cell: the second note has length 3 and fills columns 5 to 7, as "000"
    // when it sounds and as "---" when it is a rest.
    struct Case {
        const char* name;
        bool rest;
        const std::string& bytes;
        const char* steps;  // bar roll columns 1 to 8
    } cases[] = {
        {"a file without rests", false, sampleBytes, "..11000."},
        {"a rest", true, restBytes, "..11---."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newWork(ws());
        fillSampleWork(ws());
        std::vector<MelodyRow> rows = melody().rows();
        // Row 2 is the second note. The change goes into the local copy as well as the melody,
        // because rows is also the expected result after the file has been read back.
        if (c.rest) {
            makeRest(rows[2]);
            melody().setRow(2, rows[2]);
        }
        form.storePhraseAsNew();
        const std::string path = folder.file("work-kvrl.txt");
        writePhraseFile(ws().work, path);
        EXPECT_EQ(readBytes(path), c.bytes);

        // Empties the work, so that the melody compared below has to come from the file by way of
        // the recall.
        newWork(ws());
        ws().phrase.accidentals = 0;  // recalling the sharps renames the notes
        readText(readFileText(path));
        // Reading selects nothing, so the phrase to recall has to be chosen by hand.
        ws().view.selectedPhrase = 0;
        form.recallPhrase();
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(melody().rows(), rows);
        EXPECT_FALSE(isRest(melody().row(1)));
        EXPECT_EQ(isRest(melody().row(2)), c.rest);
        std::string shown;
        for (int col = 1; col <= 8; ++col) {
            const std::string& cell = ws().view.barRoll.steps[col];
            // Makes empty cells visible; otherwise a note shifted by a column would give the same
            // string.
            shown += cell.empty() ? "." : cell;
        }
        EXPECT_EQ(shown, c.steps);
    }
}

TEST_F(PhraseFileTest, JapaneseNamesAndTitleRoundTripThroughShiftJis) {
    fillSampleWork(ws());
    ws().work.settings.title = "春の歌";
    // Full-width, half-width and mixed names. The "～" is the full-width tilde, which CP932 gives
    // back unchanged; the similar wave dash would come back as this character and break the
    // comparison of the books below.
    for (const char* name : {"Ａメロ", "サビ～", "ｶﾀｶﾅ"}) {
        ws().phrase.name = name;
        form.storePhraseAsNew();
    }
    const std::string path = folder.file("work-kvrl.txt");
    writePhraseFile(ws().work, path);
    const std::string bytes = readBytes(path);
    EXPECT_NE(bytes.find("\x8F\x74\x82\xCC\x89\xCC"), std::string::npos);  // 春の歌 in CP932
    // The file is CP932 and must not start with a UTF-8 mark, which would make the reader decode
    // it as UTF-8.
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);

    const PhraseBook book = ws().work.phrases;
    newWork(ws());
    readText(readFileText(path));
    EXPECT_EQ(ws().work.settings.title, "春の歌");
    EXPECT_EQ(ws().work.phrases.phrases(), book.phrases());
}

TEST_F(PhraseFileTest, ACharacterShiftJisCannotHoldIsWrittenAsAQuestionMark) {
    ws().work.settings.title = "a😀b€c";
    const std::vector<std::string> lines = splitLines(phraseFileBytes(ws().work));
    // Index 2 is the title's value, after #START and TITLE. The emoji takes four bytes in UTF-8
    // and the euro sign three, yet each becomes a single question mark.
    EXPECT_EQ(lines.at(2), "a?b?c");
}

TEST_F(PhraseFileTest, AnEmptyBookGivesElevenLinesAndReadsBackEmpty) {
    fillSampleWork(ws());
    const std::string bytes = phraseFileBytes(ws().work);
    // The filled phrase has not been stored, so no DATA block appears between the settings and
    // #END.
    EXPECT_EQ(bytes, joined({"#START", "TITLE", "sample", "SETTING", "120", "500", "0", "502",
                             "125", "1", "#END"},
                            "\r\n"));
    // Gives the work a phrase and another title, so the read has to remove the one and replace the
    // other.
    form.storePhraseAsNew();
    ws().work.settings.title = "other";
    readText(decodeFileText(bytes));
    EXPECT_TRUE(ws().work.phrases.empty());
    EXPECT_EQ(ws().work.settings.title, "sample");
}

TEST_F(PhraseFileTest, LineFeedOnlyAndUtf8WithBomReadLikeTheShiftJisFile) {
    fillSampleWork(ws());
    ws().work.settings.title = "タイトル";
    ws().phrase.name = "イントロ";
    form.storePhraseAsNew();
    const std::vector<std::string> lines = splitLines(phraseFileText(ws().work));
    // The same lines as CP932 with three kinds of line end, and as UTF-8 behind a byte order mark
    // with two. The title and name are katakana, so choosing the wrong encoding would change the
    // text and fail the comparison.
    const std::vector<std::string> variants = {
        phraseFileBytes(ws().work),           encodeCp932(joined(lines, "\n")),
        encodeCp932(joined(lines, "\r")),     "\xEF\xBB\xBF" + joined(lines, "\r\n"),
        "\xEF\xBB\xBF" + joined(lines, "\n"),
    };
    for (const std::string& bytes : variants) {
        EXPECT_EQ(splitLines(decodeFileText(bytes)), lines);
    }
}

TEST_F(PhraseFileTest, AMinimumNoteWithALeadingZeroIsKeptInPlainDecimal) {
    std::vector<std::string> lines = splitLines(readBytes(kSampleFile));
    lines[12] = "02";
    read(lines);
    ASSERT_EQ(ws().work.phrases.size(), 1);
    // A phrase's own lines begin at MINIMUMONPU, without DATA, so index 1 is its value. The text
    // is normalised on reading: "02" is stored as "2".
    EXPECT_EQ(ws().work.phrases.at(0).lines[1], "2");
}

TEST_F(PhraseFileTest, ReadingIntoALargerBookLeavesTheFilesPhrasesAndNumbersTheNextOneOn) {
    fillSampleWork(ws());
    for (const char* name : {"a", "b", "c"}) {
        ws().phrase.name = name;
        form.storePhraseAsNew();
    }
    // Replaces the three stored phrases instead of adding to them.
    readText(readBytes(kSampleFile));
    EXPECT_EQ(names(), std::vector<std::string>{"intro"});
    ws().phrase.name = "next";
    form.storePhraseAsNew();
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "next"}));
    // The new phrase follows the one from the file at index 1; a count left over from the larger
    // book would show up here.
    EXPECT_EQ(ws().view.selectedPhrase, 1);
}

TEST_F(PhraseFileTest, MissingHeaderSectionsKeepTheWindowsValues) {
    ws().work.settings.title = "kept";
    ws().work.settings.tempo = "99";
    // No TITLE section, so the title stays "kept" while the tempo changes from 99 to 120.
    read({"#START", "SETTING", "120", "500", "0", "502", "125", "1", "#END"});
    EXPECT_EQ(ws().work.settings.title, "kept");
    EXPECT_EQ(ws().work.settings.tempo, "120");
    // No SETTING section this time, so the tempo is still the 120 of the previous read. The phrase
    // is about as short as it gets: one melody value, then END.
    read({"#START", "TITLE", "t", "DATA", "MINIMUMONPU", "0", "BIKOU", "n", "REST", "0", "0", "0",
          "0", "HAN-ON", "1", "0", "END", "#END"});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().work.settings.title, "t");
    EXPECT_EQ(ws().work.settings.tempo, "120");
    EXPECT_EQ(names(), std::vector<std::string>{"n"});
}

TEST_F(PhraseFileTest, ItemIndexesOutsideTheirControlsAreHandedOverAsTheControlsWould) {
    // The third setting is the minimum resolution and the sixth the time signature. An index of 7
    // leaves the resolution without a choice, while 5 ends as FourFour.
    read({"#START", "SETTING", "", "", "7", "", "", "5", "#END"});
    EXPECT_EQ(ws().work.settings.minimumResolution, std::nullopt);
    EXPECT_EQ(ws().work.settings.timeSignature, TimeSignature::FourFour);
    // Index 2 picks the quarter note, and the negative index leaves no time signature. Both differ
    // from the state after the first read, so each value must have been set anew.
    read({"#START", "SETTING", "", "", "2", "", "", "-4", "#END"});
    EXPECT_EQ(ws().work.settings.minimumResolution, NoteValue::Quarter);
    EXPECT_EQ(ws().work.settings.timeSignature, std::nullopt);
}

// Malformed files end reading with a message naming the line and the phrase. The work stays
// as it was; what was read whole before the fault is there for the caller to offer.
TEST_F(PhraseFileTest, MalformedFilesNameTheLineAndThePhraseAndLeaveTheWorkAlone) {
    const std::vector<std::string> header = {"#START", "TITLE", "t", "SETTING", "1",
                                             "2",      "0",     "3", "4",       "1"};
    const std::vector<std::string> good = {
        "DATA", "MINIMUMONPU", "0", "BIKOU", "good", "REST", "0", "0", "0",  "0",  "HAN-ON",
        "1",    "0",           "1", "2",     "3",    "4",    "4", "C", "60", "END"};
    const std::vector<std::string> block = {"DATA", "MINIMUMONPU", "0", "BIKOU", "n",      "REST",
                                            "0",    "0",           "0", "0",     "HAN-ON", "1"};
    auto blockWith = [&](std::vector<std::string> melody) {
        std::vector<std::string> lines = block;
        lines.insert(lines.end(), melody.begin(), melody.end());
        return lines;
    };
    struct Case {
        const char* what;
        std::vector<std::string> tail;  // after the header (lines 1-10) and one good phrase
        std::string message;            // (lines 11-31)
    };
    const std::vector<Case> cases = {
        {"no #END", {}, "31行目(フレーズ2): ファイルが途中で終わっています(#ENDがありません)"},
        {"stray line",
         {"junk", "#END"},
         "32行目(フレーズ2): DATAか#ENDがあるはずです(「junk」があります)"},
        {"blank between blocks",
         {"", "#END"},
         "32行目(フレーズ2): DATAか#ENDがあるはずです(「」があります)"},
        {"no END",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "x", "REST", "0", "0", "0", "0", "HAN-ON", "1", "0",
          "#END"},
         "45行目(フレーズ2「x」): ファイルが途中で終わっています(ENDがありません)"},
        {"no BIKOU",
         {"DATA", "MINIMUMONPU", "0", "REST", "0", "0", "0", "0", "END", "#END"},
         "35行目(フレーズ2): BIKOUがあるはずです(「REST」があります)"},
        {"line before the sections",
         {"DATA", "x", "MINIMUMONPU", "0", "END", "#END"},
         "33行目(フレーズ2): MINIMUMONPUがあるはずです(「x」があります)"},
        {"cut in REST",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "x", "REST", "0", "0"},
         "39行目(フレーズ2「x」): ファイルが途中で終わっています(RESTの値がありません)"},
        {"cut after DATA",
         {"DATA"},
         "32行目(フレーズ2): ファイルが途中で終わっています(MINIMUMONPUがありません)"},
        {"minimum note no number (the damaged copy)",
         {"DATA", "MINIMUMONPU", "x1", "BIKOU", "x", "END"},
         "34行目(フレーズ2): MINIMUMONPUの値「x1」が整数ではありません"},
        {"keyword name",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "END", "REST"},
         "36行目(フレーズ2): 名前「END」はキーワードなので読めません"},
        {"control character in a name",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "a\tb", "REST"},
         "36行目(フレーズ2): BIKOUの値に制御文字(U+0009)があります"},
        {"NUL in a flag",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "n", "REST", "0", std::string(1, '\0'), "0", "0"},
         "39行目(フレーズ2「n」): RESTの値に制御文字(U+0000)があります"},
        {"a megabyte in a number field", blockWith({std::string(1 << 20, '7'), "END", "#END"}),
         "44行目(フレーズ2「n」): メロディの値が長すぎます(1048576バイト、4096バイトまで)"},
        {"one byte beyond the line limit",
         blockWith({"0", std::string(kMaxValueLineBytes + 1, 'a'), "END", "#END"}),
         "45行目(フレーズ2「n」): メロディの値が長すぎます(4097バイト、4096バイトまで)"},
        {"escape in a melody field", blockWith({"0", "1", "\x1B[2J", "END", "#END"}),
         "46行目(フレーズ2「n」): メロディの値に制御文字(U+001B)があります"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = header;
        lines.insert(lines.end(), good.begin(), good.end());
        lines.insert(lines.end(), c.tail.begin(), c.tail.end());

        // Parsed directly first, because the form drops the partial content on a fault. The phrase
        // and title read before the fault must still be in it.
        const PhraseFileContent content = parsePhraseFile(joined(lines, "\r\n"));
        ASSERT_TRUE(content.fault.has_value());
        EXPECT_EQ(describeFault(*content.fault), c.message);
        ASSERT_EQ(content.phrases.size(), 1u);
        EXPECT_EQ(content.phrases[0].name, "good");
        EXPECT_EQ(content.phrases[0].lines.back(), "END");
        EXPECT_EQ(content.title, "t");

        // Resets what the checks below look at. The file's title is "t", so a title that is still
        // "open" shows that nothing was applied.
        ws().work.settings.title = "open";
        ws().work.phrases.clear();
        read(lines);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(names().empty());
        EXPECT_EQ(ws().work.settings.title, "open");
        EXPECT_LT(c.message.size(), 200u);  // a short excerpt at most, never the value
    }
}

TEST_F(PhraseFileTest, AHeaderCutShortOrNotANumberStopsReadingThere) {
    read({"#START", "TITLE"});
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"2行目(タイトルと設定): "
                                                        "ファイルが途中で終わっています("
                                                        "タイトルがありません)"});
    // Values unlike those in the files below, whose SETTING begins with a valid tempo. If settings
    // were applied one by one while parsing, 130 would replace this "0" before the bad third value
    // was reached.
    ws().work.settings.tempo = "0";
    ws().work.settings.minimumInterval = "5";
    read({"#START", "SETTING", "130", "461", "x", "9", "9", "1", "#END"});
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "5行目(タイトルと設定): 最小分解能(SETTINGの3番目)「x」が整数ではありません"});
    EXPECT_EQ(ws().work.settings.tempo, "0");  // nothing taken from a file that was not read whole
    EXPECT_EQ(ws().work.settings.minimumInterval, "5");
    read({"#START", "SETTING", "1", "2", "3"});
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"5行目(タイトルと設定): ファイルが途中で終わっています("
                                       "SETTINGの値がありません)"});
    // Two mebibytes in one line: the message gives the length, not the text.
    read({"#START", "TITLE", std::string(2 << 20, 'T'), "#END"});
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "3行目(タイトルと設定): タイトルが長すぎます(2097152バイト、4096バイトまで)"});
    EXPECT_EQ(ws().work.settings.tempo, "0");
}

// Bytes that cannot be decoded become U+FFFD; the lines that hold them are told.
TEST_F(PhraseFileTest, TheLinesOfBytesThatCannotBeDecodedAreTold) {
    const std::string sample = readBytes(kSampleFile);  // intro's name on line 15
    // Swaps the five bytes of the name for others of any length. The given names hold no line
    // break, so the line numbers of the sample stay valid.
    auto withName = [&](const std::string& name) {
        std::string bytes = sample;
        bytes.replace(bytes.find("intro"), 5, name);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::size_t> lines;
    };
    const std::vector<Case> cases = {
        {"clean CP932", withName("\x83\x43\x83\x93\x83\x67\x83\x8D"), {}},  // イントロ
        {"a lead byte without its trail", withName("a\x81"), {15}},
        {"0x80", withName("\x80"), {15}},
        {"0xA0", withName("x\xA0"), {15}},
        {"0xFD to 0xFF", withName("\xFD\xFE\xFF"), {15}},
        {"title and name",
         [&] {
             std::string bytes = withName("\xFF");
             bytes.replace(bytes.find("sample"), 6, "s\x80");
             return bytes;
         }(),
         {3, 15}},
        {"a UTF-8 mark before CP932 bytes", "\xEF\xBB\xBF" + withName("\x83\x43"), {15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PhraseFileContent content = parsePhraseFile(decodeFileText(c.bytes));
        // Undecodable bytes are no fault: the file still opens, and the lines are reported beside
        // its content.
        EXPECT_FALSE(content.fault.has_value());
        EXPECT_EQ(content.undecodedLines, c.lines);
    }
}

TEST_F(PhraseFileTest, FilesBeyondTheLimitsAreRefusedBeforeAnythingChanges) {
    const std::string path = folder.file("big-kvrl.txt");
    // One byte past the limit, all on a single line, so the line limit plays no part.
    writeBytes(path, std::string(kMaxPhraseFileBytes + 1, 'a'));
    EXPECT_THROW(readFileText(path), FileError);
    // One line feed too many. The size is checked before the lines, so this relies on the line
    // limit plus one still fitting in the byte limit.
    writeBytes(path, std::string(kMaxPhraseFileLines + 1, '\n'));
    try {
        readFileText(path);
        // Without this the test would pass when nothing is thrown.
        ADD_FAILURE() << "a file of too many lines was read";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("行数が多すぎます"), std::string::npos);
    }
}

// One check for both ends: what a save may write is what the reader opens.
TEST_F(PhraseFileTest, TheSizeLimitsHoldUpToTheirLastByteAndLine) {
    struct Case {
        std::size_t bytes;
        std::size_t lines;
        std::optional<std::string> problem;
    };
    // Small made-up limits keep the arithmetic readable. Both are inclusive: 1000 bytes and 50
    // lines pass, one more of either does not, and when both are exceeded the size is named.
    const PhraseFileLimits limits{1000, 50};
    const Case cases[] = {
        {1000, 50, std::nullopt},
        {1001, 50, "ファイルが大きすぎます(1000 バイトまで)"},
        {1000, 51, "行数が多すぎます(50行まで)"},
        {1001, 51, "ファイルが大きすぎます(1000 バイトまで)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.lines) + " lines");
        EXPECT_EQ(phraseFileSizeProblem(c.bytes, c.lines, limits), c.problem);
    }
    // A work of ten thousand long phrases (59 MB, 12 million lines) fits the real limits.
    EXPECT_EQ(phraseFileSizeProblem(59'000'000, 12'000'000, kPhraseFileLimits), std::nullopt);
}

// The sample work saved under limits set exactly to its file, and one byte or one line less:
// the save refuses what the reader would refuse, before anything is written.
TEST_F(PhraseFileTest, WhatASaveWritesUnderTheLimitsOpensAndWhatWouldNotIsNeverWritten) {
    fillSampleWork(ws());
    form.storePhraseAsNew();
    const Work& work = ws().work;
    const std::string bytes = phraseFileBytes(work);
    const std::size_t lines = phraseFileLineCount(work);
    // The count taken from the work must equal the count of the decoded file, since the save uses
    // the one and the reader the other. The limits below are built from it.
    ASSERT_EQ(lines, countLines(decodeFileText(bytes)));
    struct Case {
        const char* what;
        PhraseFileLimits limits;
        const char* reason;  // empty when the file is written and opens
    };
    // Each refused case lowers one limit by one and leaves the other exact, so the reason can come
    // from that limit alone.
    const Case cases[] = {
        {"at the limits", {bytes.size(), lines}, ""},
        {"a byte over", {bytes.size() - 1, lines}, "ファイルが大きすぎます"},
        {"a line over", {bytes.size(), lines - 1}, "行数が多すぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("limits-kvrl.txt");
        // The cases share one path, and earlier ones leave a file there. Without the removal, the
        // check that a refused save creates nothing would find the old file. Removing a file that
        // does not exist is no error.
        std::filesystem::remove(path);
        if (*c.reason == '\0') {
            writePhraseFile(work, path, c.limits);
            Work opened;
            readPhraseFile(opened, readFileText(path, c.limits));
            EXPECT_EQ(opened.phrases.phrases(), work.phrases.phrases());
            continue;
        }
        const auto refusal = phraseFileSaveRefusal(work, bytes, c.limits);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
        EXPECT_THROW(writePhraseFile(work, path, c.limits), FileError);
        EXPECT_FALSE(std::filesystem::exists(path));
        // The reader refuses the same file under the same limits.
        writeBytes(path, bytes);
        try {
            readFileText(path, c.limits);
            ADD_FAILURE() << "a file beyond the limits was read";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// CR LF ends one line: a CR LF file holds as many lines as the same LF file.
TEST_F(PhraseFileTest, TheLineLimitCountsLinesNotLineEnds) {
    struct Case {
        const char* eol;
        std::size_t lines;
        bool read;
    };
    const Case cases[] = {
        {"\r\n", kMaxPhraseFileLines, true},    {"\n", kMaxPhraseFileLines, true},
        {"\r", kMaxPhraseFileLines, true},      {"\r\n", kMaxPhraseFileLines + 1, false},
        {"\n", kMaxPhraseFileLines + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.eol == std::string("\r\n") ? "CR LF " : "one byte ") +
                     std::to_string(c.lines));
        std::string bytes;
        // Room for two bytes per line, enough for CR LF, so the string need not grow while
        // millions of line ends are appended.
        bytes.reserve(c.lines * 2);
        for (std::size_t i = 0; i < c.lines; ++i) {
            bytes += c.eol;
        }
        // The text is nothing but line ends, so a counter that took CR and LF separately would
        // give twice the number for CR LF.
        EXPECT_EQ(countLines(bytes), c.lines);
        if (c.read) {
            EXPECT_NO_THROW(decodePhraseFileBytes(bytes, "x"));
        } else {
            EXPECT_THROW(decodePhraseFileBytes(bytes, "x"), FileError);
        }
    }
    // A last line without a line end counts, and empty text has no lines. In "a\r\r\n" the first
    // CR ends "a" and the CR LF after it ends an empty line.
    EXPECT_EQ(countLines("a"), 1u);
    EXPECT_EQ(countLines("a\r\nb"), 2u);
    EXPECT_EQ(countLines("a\r\r\n"), 2u);
    EXPECT_EQ(countLines(""), 0u);
}

// Every field that goes on a line is checked before anything is written.
TEST_F(PhraseFileTest, AFieldThatCannotStandOnALineIsRefusedByName) {
    struct Case {
        const char* what;
        std::function<void(Workspace&)> spoil;
        std::string message;
    };
    const std::string huge(kMaxValueLineBytes + 1, '1');
    // Line breaks have a message of their own, and other control characters are named by code
    // point. Settings are named by their label; a phrase is named by its number and name, and a
    // melody value by its row and field as well.
    const std::vector<Case> cases = {
        {"title", [](Workspace& w) { w.work.settings.title = "a\rb"; }, "タイトルに改行があります"},
        {"tempo", [](Workspace& w) { w.work.settings.tempo = "1\x7F"; },
         "テンポ(♩=)に制御文字(U+007F)があります"},
        {"quarter note", [](Workspace& w) { w.work.settings.quarterNoteMs = "5\t"; },
         "四分音符の長さ(ms)に制御文字(U+0009)があります"},
        {"min=", [](Workspace& w) { w.work.settings.minimumInterval = "50\n"; },
         "min=に改行があります"},
        {"分解能= (the pasted 130)", [](Workspace& w) { w.work.settings.resolution = "130\r\n"; },
         "分解能=に改行があります"},
        {"分解能= too long", [&](Workspace& w) { w.work.settings.resolution = huge; },
         "分解能=が長すぎます(4097バイト、4096バイトまで)"},
        {"phrase name",
         [](Workspace& w) {
             Phrase p = w.work.phrases.at(0);
             p.name = "in\x01tro";
             w.work.phrases.replace(0, p);
         },
         "フレーズ1「in\x01tro」の名前に制御文字(U+0001)があります"},
        {"a melody field",
         [](Workspace& w) {
             Phrase p = w.work.phrases.at(0);
             // The list is rebuilt with one line changed. Index 15 is the length of the note in
             // row 1: eleven lines run from MINIMUMONPU to the value of HAN-ON, and row 0 takes
             // the next four.
             TextLines lines;
             for (std::size_t i = 0; i < p.lines.size(); ++i) {
                 lines.push_back(i == 15 ? std::string_view("2\n") : p.lines[i]);
             }
             p.lines = lines;
             w.work.phrases.replace(0, p);
         },
         "フレーズ1「intro」の1行目の音符長に改行があります"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its spoiled value in the work, so each case starts from a fresh
        // sample with one phrase, the one at index 0 that two of the cases edit.
        ws().work.phrases.clear();
        fillSampleWork(ws());
        form.storePhraseAsNew();
        c.spoil(ws());
        EXPECT_EQ(phraseFileRefusal(ws().work), c.message);
        const std::string path = folder.file("refused-kvrl.txt");
        // Refused before the file is opened, so no empty or partial file is left at the path.
        EXPECT_THROW(writePhraseFile(ws().work, path), FileError);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The unspoiled sample must pass, which shows that the refusals above come from the spoiled
    // fields.
    ws().work.phrases.clear();
    fillSampleWork(ws());
    form.storePhraseAsNew();
    EXPECT_EQ(phraseFileRefusal(ws().work), std::nullopt);
}

TEST_F(PhraseFileTest, TheCharactersThatDoNotReadBackAreListedOnce) {
    fillSampleWork(ws());
    ws().work.settings.title = "曲🎵";
    for (const char* name : {"🎵1", "🎶1", "ok"}) {
        ws().phrase.name = name;
        form.storePhraseAsNew();
    }
    std::vector<CharacterChange> changes;
    const std::string bytes = phraseFileBytes(ws().work, &changes);
    // The first note sign occurs in the title and in a name but is listed once. The order is that
    // of first appearance in the file, with the title ahead of the phrases.
    EXPECT_EQ(changes, (std::vector<CharacterChange>{{"🎵", "?"}, {"🎶", "?"}}));
    EXPECT_EQ(splitLines(bytes).at(2), "\x8B\xC8?");  // 曲?
}

}  // namespace
}  // namespace kavrel::testing

namespace kavrel::testing {
namespace {

// Section values are read by position, so a value that reads "END" (made elsewhere) stays
// inside its phrase and is written back whole.
TEST_F(PhraseFileTest, ASectionValueThatReadsEndIsKeptAndWrittenBackWhole) {
    // The first "END" is the third REST value and the second is the value of HAN-ON, so both are
    // taken by position. The third comes where another melody value could start, and it closes the
    // phrase.
    const std::vector<std::string> lines = {
        "#START", "TITLE", "t",           "SETTING", "1",     "2",   "0",    "3", "4",
        "1",      "DATA",  "MINIMUMONPU", "0",       "BIKOU", "n",   "REST", "0", "0",
        "END",    "0",     "HAN-ON",      "END",     "5",     "END", "#END"};
    read(lines);
    ASSERT_EQ(names(), std::vector<std::string>{"n"});
    // Comparing the whole file also shows that the header values are written back as they were
    // read.
    EXPECT_EQ(splitLines(phraseFileText(ws().work)), lines);
}

}  // namespace
}  // namespace kavrel::testing
