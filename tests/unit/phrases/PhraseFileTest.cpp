#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormFixture.h"
#include "PhraseSamples.h"
#include "TempFolder.h"
#include "model/Resets.h"
#include "phrases/FileAccess.h"
#include "phrases/PhraseFile.h"
#include "phrases/TextCodec.h"

namespace kavrel::testing {
namespace {

const std::string kSampleFile = std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt";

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
    void readText(const std::string& text) {
        dialogs.clear();
        try {
            readPhraseFile(ws(), text);
        } catch (const std::exception& e) {
            dialogs.showError(e.what());
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& p : form.workspace().phrases.phrases()) {
            result.push_back(p.name);
        }
        return result;
    }

    TempFolder folder;
};

TEST_F(PhraseFileTest, TheSampleWorkIsWrittenByteForByteAndReadBackToTheSameBook) {
    fillSampleWork(ws());
    form.storePhraseAsNew();
    const std::string bytes = phraseFileBytes(ws());
    EXPECT_EQ(bytes, readBytes(kSampleFile));

    const Workspace& written = ws();
    const PhraseBook book = written.phrases;
    const FormValues before = written.form;
    newWork(ws());
    values().timeSignature = 0;
    readText(readFileText(kSampleFile));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().phrases.phrases(), book.phrases());
    EXPECT_EQ(values().title, "sample");
    EXPECT_EQ(values().tempo, before.tempo);
    EXPECT_EQ(values().quarterNoteMs, before.quarterNoteMs);
    EXPECT_EQ(values().minimumResolution, before.minimumResolution);
    EXPECT_EQ(values().minimumInterval, before.minimumInterval);
    EXPECT_EQ(values().resolution, before.resolution);
    EXPECT_EQ(values().timeSignature, 1);
    EXPECT_EQ(values().barRoll.header[0], "4");  // the time signature's handler ran
    EXPECT_EQ(values().selectedPhrase, -1);
}

TEST_F(PhraseFileTest, JapaneseNamesAndTitleRoundTripThroughShiftJis) {
    fillSampleWork(ws());
    values().title = "春の歌";
    for (const char* name : {"Ａメロ", "サビ～", "ｶﾀｶﾅ"}) {
        values().phraseName = name;
        form.storePhraseAsNew();
    }
    const std::string path = folder.file("work-kvrl.txt");
    writePhraseFile(ws(), path);
    const std::string bytes = readBytes(path);
    EXPECT_NE(bytes.find("\x8F\x74\x82\xCC\x89\xCC"), std::string::npos);  // 春の歌 in CP932
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);

    const PhraseBook book = ws().phrases;
    newWork(ws());
    readText(readFileText(path));
    EXPECT_EQ(values().title, "春の歌");
    EXPECT_EQ(ws().phrases.phrases(), book.phrases());
}

TEST_F(PhraseFileTest, ACharacterShiftJisCannotHoldIsWrittenAsAQuestionMark) {
    values().title = "a😀b€c";
    const std::vector<std::string> lines = splitLines(phraseFileBytes(ws()));
    EXPECT_EQ(lines.at(2), "a?b?c");
}

TEST_F(PhraseFileTest, AnEmptyBookGivesElevenLinesAndReadsBackEmpty) {
    fillSampleWork(ws());
    const std::string bytes = phraseFileBytes(ws());
    EXPECT_EQ(bytes, joined({"#START", "TITLE", "sample", "SETTING", "120", "500", "0", "502",
                             "125", "1", "#END"},
                            "\r\n"));
    form.storePhraseAsNew();
    values().title = "other";
    readText(decodeFileText(bytes));
    EXPECT_TRUE(ws().phrases.empty());
    EXPECT_EQ(values().title, "sample");
}

TEST_F(PhraseFileTest, LineFeedOnlyAndUtf8WithBomReadLikeTheShiftJisFile) {
    fillSampleWork(ws());
    values().title = "タイトル";
    values().phraseName = "イントロ";
    form.storePhraseAsNew();
    const std::vector<std::string> lines = splitLines(phraseFileText(ws()));
    const std::vector<std::string> variants = {
        phraseFileBytes(ws()),
        encodeCp932(joined(lines, "\n")),
        encodeCp932(joined(lines, "\r")),
        "\xEF\xBB\xBF" + joined(lines, "\r\n"),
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
    ASSERT_EQ(ws().phrases.size(), 1);
    EXPECT_EQ(ws().phrases.at(0).lines[1], "2");
}

TEST_F(PhraseFileTest, ReadingIntoALargerBookLeavesTheFilesPhrasesAndNumbersTheNextOneOn) {
    fillSampleWork(ws());
    for (const char* name : {"a", "b", "c"}) {
        values().phraseName = name;
        form.storePhraseAsNew();
    }
    readText(readBytes(kSampleFile));
    EXPECT_EQ(names(), std::vector<std::string>{"intro"});
    values().phraseName = "next";
    form.storePhraseAsNew();
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "next"}));
    EXPECT_EQ(values().selectedPhrase, 1);
}

TEST_F(PhraseFileTest, MissingHeaderSectionsKeepTheWindowsValues) {
    values().title = "kept";
    values().tempo = "99";
    read({"#START", "SETTING", "120", "500", "0", "502", "125", "1", "#END"});
    EXPECT_EQ(values().title, "kept");
    EXPECT_EQ(values().tempo, "120");
    read({"#START", "TITLE", "t", "DATA", "MINIMUMONPU", "0", "BIKOU", "n", "REST", "0", "0", "0",
          "0", "HAN-ON", "1", "0", "END", "#END"});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(values().title, "t");
    EXPECT_EQ(values().tempo, "120");
    EXPECT_EQ(names(), std::vector<std::string>{"n"});
}

TEST_F(PhraseFileTest, ItemIndexesOutsideTheirControlsAreHandedOverAsTheControlsWould) {
    read({"#START", "SETTING", "", "", "7", "", "", "5", "#END"});
    EXPECT_EQ(values().minimumResolution, -1);
    EXPECT_EQ(values().timeSignature, 1);
    read({"#START", "SETTING", "", "", "2", "", "", "-4", "#END"});
    EXPECT_EQ(values().minimumResolution, 2);
    EXPECT_EQ(values().timeSignature, -1);
}

// Malformed files end reading with a message; the phrases completed before stay, and the book
// holds one name per phrase.
TEST_F(PhraseFileTest, MalformedFilesEndWithAClearMessageKeepingCompletedPhrases) {
    const std::vector<std::string> header = {"#START", "TITLE", "t", "SETTING", "1",
                                             "2",      "0",     "3", "4",       "1"};
    const std::vector<std::string> good = {
        "DATA", "MINIMUMONPU", "0", "BIKOU", "good", "REST", "0", "0", "0",  "0",  "HAN-ON",
        "1",    "0",           "1", "2",     "3",    "4",    "4", "C", "60", "END"};
    struct Case {
        const char* what;
        std::vector<std::string> tail;  // after the header and one good phrase
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no #END", {}, "フレーズファイルが途中で終わっています(#ENDがありません)"},
        {"stray line",
         {"junk", "#END"},
         "フレーズファイルの32行目が読めません(DATAか#ENDがあるはずです)"},
        {"blank between blocks",
         {"", "#END"},
         "フレーズファイルの32行目が読めません(DATAか#ENDがあるはずです)"},
        {"no END",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "x", "REST", "0", "0", "0", "0", "HAN-ON", "1", "0",
          "#END"},
         "フレーズファイルが途中で終わっています(フレーズ2のENDがありません)"},
        {"no BIKOU",
         {"DATA", "MINIMUMONPU", "0", "REST", "0", "0", "0", "0", "END", "#END"},
         "フレーズファイルの35行目が読めません(フレーズ2のBIKOUがあるはずです)"},
        {"line before the sections",
         {"DATA", "x", "MINIMUMONPU", "0", "END", "#END"},
         "フレーズファイルの33行目が読めません(フレーズ2のMINIMUMONPUがあるはずです)"},
        {"cut in REST",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "x", "REST", "0", "0"},
         "フレーズファイルが途中で終わっています(フレーズ2のRESTの値がありません)"},
        {"cut after DATA",
         {"DATA"},
         "フレーズファイルが途中で終わっています(フレーズ2のMINIMUMONPUがありません)"},
        {"minimum note no number",
         {"DATA", "MINIMUMONPU", "eight", "BIKOU", "x", "END"},
         "'eight' is not a valid integer value"},
        {"keyword name",
         {"DATA", "MINIMUMONPU", "0", "BIKOU", "END", "REST"},
         "フレーズ2の名前「END」はキーワードなので読めません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = header;
        lines.insert(lines.end(), good.begin(), good.end());
        lines.insert(lines.end(), c.tail.begin(), c.tail.end());
        read(lines);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(names(), std::vector<std::string>{"good"});
        EXPECT_EQ(ws().phrases.at(0).lines.back(), "END");
        EXPECT_EQ(values().title, "t");
    }
}

TEST_F(PhraseFileTest, AHeaderCutShortOrNotANumberStopsReadingThere) {
    read({"#START", "TITLE"});
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{
                                   "フレーズファイルが途中で終わっています(タイトルがありません)"});
    values().tempo = "0";
    values().minimumInterval = "5";
    read({"#START", "SETTING", "130", "461", "x", "9", "9", "1", "#END"});
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"'x' is not a valid integer value"});
    EXPECT_EQ(values().tempo, "130");
    EXPECT_EQ(values().minimumInterval, "5");
    read({"#START", "SETTING", "1", "2", "3"});
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "フレーズファイルが途中で終わっています(SETTINGの値がありません)"});
}

TEST_F(PhraseFileTest, FilesBeyondTheLimitsAreRefusedBeforeAnythingChanges) {
    const std::string path = folder.file("big-kvrl.txt");
    writeBytes(path, std::string(kMaxPhraseFileBytes + 1, 'a'));
    EXPECT_THROW(readFileText(path), FileError);
    writeBytes(path, std::string(kMaxPhraseFileLines + 1, '\n'));
    try {
        readFileText(path);
        ADD_FAILURE() << "a file of too many lines was read";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("行数が多すぎます"), std::string::npos);
    }
}

}  // namespace
}  // namespace kavrel::testing

namespace kavrel::testing {
namespace {

// Section values are read by position, so a value that reads "END" (made elsewhere) stays
// inside its phrase and is written back whole.
TEST_F(PhraseFileTest, ASectionValueThatReadsEndIsKeptAndWrittenBackWhole) {
    const std::vector<std::string> lines = {
        "#START", "TITLE", "t",           "SETTING", "1",     "2",   "0",    "3", "4",
        "1",      "DATA",  "MINIMUMONPU", "0",       "BIKOU", "n",   "REST", "0", "0",
        "END",    "0",     "HAN-ON",      "END",     "5",     "END", "#END"};
    read(lines);
    ASSERT_EQ(names(), std::vector<std::string>{"n"});
    EXPECT_EQ(splitLines(phraseFileText(ws())), lines);
}

}  // namespace
}  // namespace kavrel::testing
