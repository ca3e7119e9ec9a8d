/*
 * Turns the text of a phrase file into a work and a work back into text and bytes, within limits
 * on bytes and lines. Reading goes from readFileText through decodePhraseFileBytes to
 * parsePhraseFile, whose Parser collects a PhraseFileContent and stops at the first fault;
 * applyPhraseFile then puts the content into the work. Writing goes through writePhraseFile, which
 * checks the fields, encodes the text, checks the limits and then hands the bytes to
 * writeFileAtomically. Both directions share lineValueProblem, isKeyword and the same order of
 * lines, so a change to one side needs the same change on the other.
 */
#include "PhraseFile.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "../model/DecimalText.h"
#include "../model/MelodyRow.h"
#include "../model/TextExcerpt.h"
#include "ControlItems.h"
#include "FileAccess.h"
#include "Keywords.h"
#include "LineValues.h"
#include "TextCodec.h"

namespace kavrel {

namespace {

// The most line numbers parsePhraseFile collects in undecodedLines; it stops searching at the next
// such line.
constexpr std::size_t kUndecodedLinesKept = 100;

// Reading stops here: the line (from 1) and why.
struct Stop {
    std::size_t line;
    std::string reason;
};

// A value line taken and where it stands (from 1).
struct Taken {
    std::string_view text;
    std::size_t line = 0;
    bool plain = true;  // no control character in it
};

// Why a value cannot stand in a phrase file (lineValueProblem), looking at its bytes only when
// the reader saw a control character or it is long.
std::optional<std::string> valueProblem(const Taken& value, std::string_view what) {
    if (value.plain && value.text.size() <= kMaxValueLineBytes) {
        return std::nullopt;
    }
    return lineValueProblem(value.text, what);
}

// Reads the file's lines front to back, once: nothing looks ahead.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : cursor_(text) {}

    // The number of the current line, from 1.
    std::size_t lineNumber() const { return cursor_.index() + 1; }
    // The number of the file's last line (walks to the end: for messages only).
    std::size_t lastLineNumber() const {
        // Walks a copy, so the reader keeps its place. Past the end index() equals the number of
        // lines, which is also the last line's number counted from 1.
        LineCursor ahead = cursor_;
        while (!ahead.atEnd()) {
            ahead.next();
        }
        return ahead.index();
    }
    bool atEnd() const { return cursor_.atEnd(); }
    bool is(std::string_view key) const { return !atEnd() && cursor_.line() == key; }
    std::string_view current() const { return cursor_.line(); }
    // The current line (a view into the text) and its number, moving on to the next.
    Taken take() {
        // Text, number and plain flag are all read before next(); afterwards they would describe
        // the following line.
        const Taken taken{cursor_.line(), lineNumber(), cursor_.lineIsPlain()};
        cursor_.next();
        return taken;
    }
    void skip() { cursor_.next(); }
    std::size_t offset() const { return cursor_.offset(); }

  private:
    LineCursor cursor_;
};

// The value lines after a keyword: at most the six of "SETTING".
class Values {
  public:
    static constexpr std::size_t kMost = 6;

    // A seventh value makes at() throw instead of writing past the array. The counts asked for
    // below are 1, 4 and 6.
    void add(Taken value) { values_.at(count_++) = value; }
    std::size_t size() const { return count_; }
    const Taken& operator[](std::size_t index) const { return values_.at(index); }
    const Taken* begin() const { return values_.data(); }
    const Taken* end() const { return values_.data() + count_; }

  private:
    std::array<Taken, kMost> values_{};
    std::size_t count_ = 0;
};

// Reads one file in a single run(). It keeps references to the content and the callback and views
// into the text, so all three must outlive it. The members phrase and phraseName are public
// because parsePhraseFile reads them after a Stop, to tell where the fault lies.
class Parser {
  public:
    Parser(std::string_view text, PhraseFileContent& content, const FractionDone& done)
        : in_(text), content_(content), done_(done), size_(text.size()) {}

    // Returns at "#END" and throws Stop for whatever does not fit. Phrases finished before a Stop
    // stay in content_, and lines after "#END" are not looked at.
    void run() {
        // Passed over whatever it holds; startsPhraseFile is the test for this line.
        in_.skip();  // "#START"
        // Title and settings may each be missing, but only in this order. Values are taken by
        // position, so a title that reads "SETTING" is still the title.
        if (in_.is(keyword::kTitle)) {
            const Values title = values(1, "タイトルがありません");
            content_.title = std::string(checked(title[0], "タイトル"));
        }
        if (in_.is(keyword::kSetting)) {
            const Values read = values(6, "SETTINGの値がありません");
            // Filled apart and assigned at the end, so content_.settings holds all six values or
            // stays unset when one of them is bad.
            PhraseFileSettings settings;
            settings.tempo = checked(read[0], "テンポ(SETTINGの1番目)");
            settings.quarterNoteMs = checked(read[1], "四分音符の長さ(SETTINGの2番目)");
            settings.minimumResolution = number(read[2], "最小分解能(SETTINGの3番目)");
            settings.minimumInterval = checked(read[3], "min=(SETTINGの4番目)");
            settings.resolution = checked(read[4], "分解能=(SETTINGの5番目)");
            settings.timeSignature = number(read[5], "拍子(SETTINGの6番目)");
            content_.settings = settings;
        }
        for (int number = 1;; ++number) {
            // Set before the next keyword is looked at: after two good phrases, a missing "#END"
            // is reported under phrase 3, and without phrase 2's name because phraseName is
            // cleared too.
            phrase = number;
            phraseName.clear();
            if (in_.is(keyword::kFileEnd)) {
                return;
            }
            if (in_.atEnd()) {
                endedEarly("#ENDがありません");
            }
            if (!in_.is(keyword::kData)) {
                unexpected("DATAか#END");
            }
            in_.skip();
            content_.phrases.push_back(readBlock());
            if (done_) {
                // size_ is not zero here, since a "DATA" line has been read from the text.
                done_(static_cast<double>(in_.offset()) / static_cast<double>(size_));
            }
        }
    }

    int phrase = 0;
    std::string phraseName;

  private:
    [[noreturn]] void endedEarly(const std::string& what) const {
        // Called at the end of the text, where lineNumber() is already one too far: 41 in a file
        // of 40 lines.
        throw Stop{in_.lastLineNumber(), "ファイルが途中で終わっています(" + what + ")"};
    }

    [[noreturn]] void unexpected(const std::string& expected) const {
        // Callers test atEnd() first, so there is a current line to quote.
        throw Stop{in_.lineNumber(),
                   expected + "があるはずです(「" + excerpt(in_.current()) + "」があります)"};
    }

    // The keyword line and the `count` value lines after it, unchecked: a file that ends
    // among them ended early, whatever the values hold.
    Values values(std::size_t count, const std::string& missing) {
        in_.skip();
        Values taken;
        for (std::size_t i = 0; i < count; ++i) {
            if (in_.atEnd()) {
                endedEarly(missing);
            }
            taken.add(in_.take());
        }
        return taken;
    }

    // A value, checked as the writer checks its fields.
    static std::string_view checked(const Taken& value, std::string_view what) {
        if (auto problem = valueProblem(value, what)) {
            throw Stop{value.line, *problem};
        }
        return value.text;
    }

    static int32_t number(const Taken& value, std::string_view what) {
        // Comes first so that a control character or an overlong line is reported as that and not
        // as a value that is no integer.
        checked(value, what);
        try {
            return toInt(value.text);
        } catch (const ConversionError&) {
            throw Stop{value.line,
                       std::string(what) + "「" + excerpt(value.text) + "」が整数ではありません"};
        }
    }

    // One section of a phrase block: its keyword and `count` value lines, checked.
    Values section(std::string_view key, std::size_t count) {
        const std::string name(key);
        // is() is false both for another line and at the end of the file, so the two cases are
        // told apart inside.
        if (!in_.is(key)) {
            if (in_.atEnd()) {
                endedEarly(name + "がありません");
            }
            unexpected(name);
        }
        const Values taken = values(count, name + "の値がありません");
        for (const Taken& value : taken) {
            checked(value, name + "の値");
        }
        return taken;
    }

    static void keep(TextLines& lines, std::string_view key, const Values& values) {
        lines.push_back(key);
        for (const Taken& value : values) {
            lines.push_back(value.text);
        }
    }

    // A "DATA" block after its "DATA" line: the four sections, then the melody lines through
    // the first "END".
    Phrase readBlock() {
        const Values minimumNote = section(keyword::kMinimumNote, 1);
        // The phrase keeps the number as toText writes it, not the spelling found in the file.
        const std::string minimumNoteText = toText(number(minimumNote[0], "MINIMUMONPUの値"));
        const Values name = section(keyword::kName, 1);
        // phraseFileRefusal makes the same test before a save. Only the name is held to it; a
        // "REST" value may equal a keyword.
        if (isKeyword(name[0].text)) {
            throw Stop{name[0].line,
                       "名前「" + std::string(name[0].text) + "」はキーワードなので読めません"};
        }
        // Set once the name is accepted, so faults up to here are told with the phrase's number
        // alone and later ones with its name as well.
        phraseName = excerpt(name[0].text);
        const Values rest = section(keyword::kRest, 4);
        const Values accidentals = section(keyword::kAccidentals, 1);
        // Hides the member of the same name, the phrase number, for the rest of this function.
        Phrase phrase;
        phrase.name = std::string(name[0].text);
        // Phrases of one work are much alike: the one before tells how much this one takes.
        phrase.lines.reserve(lastLineCount_, lastTextSize_);
        // The order fixes the indexes phraseLineName relies on: keywords at 0, 2, 4 and 9, the
        // minimum note at 1, the name at 3, the rests at 5 to 8, the accidentals at 10, and the
        // melody from 11.
        phrase.lines.push_back(keyword::kMinimumNote);
        phrase.lines.push_back(minimumNoteText);
        keep(phrase.lines, keyword::kName, name);
        keep(phrase.lines, keyword::kRest, rest);
        keep(phrase.lines, keyword::kAccidentals, accidentals);
        // A bad melody value is told only once the block's "END" is found: a file that ends
        // first ended early, as it would have without the bad value.
        std::optional<Stop> bad;
        // is() is also false at the end of the file, so the atEnd() test inside is what ends the
        // loop there.
        while (!in_.is(keyword::kEnd)) {
            if (in_.atEnd()) {
                endedEarly("ENDがありません");
            }
            const Taken value = in_.take();
            // The first bad value is the one reported; the lines after it are passed over in
            // search of "END".
            if (bad) {
                continue;
            }
            if (auto problem = valueProblem(value, "メロディの値")) {
                bad = Stop{value.line, *problem};
                continue;
            }
            phrase.lines.push_back(value.text);
        }
        if (bad) {
            throw *bad;
        }
        // Kept as the phrase's last line, because phraseFileText writes the lines as they are and
        // adds no "END" itself.
        phrase.lines.push_back(in_.take().text);  // "END"
        lastLineCount_ = phrase.lines.size();
        lastTextSize_ = phrase.lines.textSize();
        return phrase;
    }

    LineReader in_;
    PhraseFileContent& content_;
    const FractionDone& done_;
    std::size_t size_;
    // Starting guesses for the first phrase's reserve; they affect allocation, not what can be
    // read.
    std::size_t lastLineCount_ = 16;
    std::size_t lastTextSize_ = 128;
};

// The name of phrase line `index` in messages: its section or its melody row and field.
std::string phraseLineName(std::size_t index) {
    // In the order in which a row's fields stand among the melody lines, since the remainder below
    // picks the name.
    static const char* const kFields[kFieldCount] = {"タイミング", "間隔", "補正値",    "音符長",
                                                     "オクターブ", "音階", "ノート番号"};
    switch (index) {
        case 1:
            return "最小音符(MINIMUMONPU)";
        case 3:
            return "名前";
        case 5:
        case 6:
        case 7:
        case 8:
            return "音符前休符(REST)";
        case 10:
            return "臨時記号(HAN-ON)";
        case 11:
            return "開始行のタイミング";
        default:
            break;
    }
    if (index < 11) {
        return toText(static_cast<int64_t>(index) + 1) + "行目";
    }
    // Rows begin at index 12, after the start row's single line. With seven fields, index 21 gives
    // 9, which is row 9 / 7 + 1 = 2 and field 9 % 7 = 2, "補正値".
    const std::size_t melodyIndex = index - 12;
    return toText(static_cast<int64_t>(melodyIndex / kFieldCount) + 1) + "行目の" +
           kFields[melodyIndex % kFieldCount];
}

}  // namespace

std::string describeFault(const PhraseFileFault& fault) {
    std::string where;
    // The number Parser starts with, and still has while it reads the title and the settings.
    if (fault.phrase == 0) {
        where = "タイトルと設定";
    } else {
        where = "フレーズ" + toText(fault.phrase);
        // Empty when the fault came before the block's name was accepted.
        if (!fault.phraseName.empty()) {
            where += "「" + fault.phraseName + "」";
        }
    }
    return toText(static_cast<int64_t>(fault.line)) + "行目(" + where + "): " + fault.reason;
}

// A Stop does not reach the caller: it becomes content.fault, beside whatever was read before it.
// Callers must look at fault before they take the content for the whole file.
PhraseFileContent parsePhraseFile(std::string_view text, const FractionDone& done) {
    PhraseFileContent content;
    Parser parser(text, content, done);
    try {
        parser.run();
    } catch (const Stop& stop) {
        content.fault = PhraseFileFault{stop.line, parser.phrase, parser.phraseName, stop.reason};
    }
    // Covers the whole text, even past a fault. The plain search spares the walk by lines when no
    // such character occurs.
    if (text.find(kReplacementCharacter) != std::string_view::npos) {
        for (LineCursor cursor(text); !cursor.atEnd(); cursor.next()) {
            if (cursor.line().find(kReplacementCharacter) != std::string_view::npos) {
                if (content.undecodedLines.size() == kUndecodedLinesKept) {
                    break;
                }
                content.undecodedLines.push_back(cursor.index() + 1);
            }
        }
    }
    return content;
}

// Replaces the phrases in any case, but a title or settings the file lacks leave the work's
// present ones standing. It does not look at content.fault, so the caller decides whether a partly
// read file is applied.
void applyPhraseFile(Work& work, PhraseFileContent content) {
    WorkSettings& settings = work.settings;
    work.phrases.clear();
    if (content.title) {
        settings.title = *content.title;
    }
    if (const auto& read = content.settings) {
        settings.tempo = read->tempo;
        settings.quarterNoteMs = read->quarterNoteMs;
        // The file holds item numbers here and for the time signature. headerLines turns the
        // values back with noteValueItem and timeSignatureItem, so each pair has to stay in step.
        settings.minimumResolution = noteValueAt(read->minimumResolution);
        settings.minimumInterval = read->minimumInterval;
        settings.resolution = read->resolution;
        settings.timeSignature =
            timeSignatureAt(radioGroupItem(read->timeSignature, kTimeSignatureCount));
    }
    for (Phrase& phrase : content.phrases) {
        work.phrases.append(std::move(phrase));
    }
}

void readPhraseFile(Work& work, std::string_view text) {
    // Parsed completely before the work is touched, so a file with a fault leaves it unchanged.
    PhraseFileContent content = parsePhraseFile(text);
    if (content.fault) {
        throw PhraseFileError(describeFault(*content.fault));
    }
    applyPhraseFile(work, std::move(content));
}

std::optional<std::string> phraseFileRefusal(const Work& work) {
    const WorkSettings& settings = work.settings;
    // The minimum resolution and the time signature are not listed, because headerLines writes
    // them as numbers made by toText.
    const std::pair<const std::string*, const char*> header[] = {
        {&settings.title, "タイトル"},
        {&settings.tempo, "テンポ(♩=)"},
        {&settings.quarterNoteMs, "四分音符の長さ(ms)"},
        {&settings.minimumInterval, "min="},
        {&settings.resolution, "分解能="},
    };
    for (const auto& [text, what] : header) {
        if (auto problem = lineValueProblem(*text, what)) {
            return problem;
        }
    }
    for (int i = 0; i < work.phrases.size(); ++i) {
        const Phrase& phrase = work.phrases.at(i);
        const std::string label = "フレーズ" + toText(i + 1) + "「" + excerpt(phrase.name) + "」の";
        if (auto problem = lineValueProblem(phrase.name, label + "名前")) {
            return problem;
        }
        if (isKeyword(phrase.name)) {
            return label + "名前はファイルのキーワードです";
        }
        for (std::size_t l = 0; l < phrase.lines.size(); ++l) {
            const std::string_view line = phrase.lines[l];
            // Asked with an empty name first, so that the line's full name is put together only
            // for a bad line.
            if (lineValueProblem(line, "")) {
                return lineValueProblem(line, label + phraseLineName(l));
            }
        }
    }
    return std::nullopt;
}

namespace {

// Three lines up to the title, "SETTING" and its six values. phraseFileLineCount adds this number,
// so it must match what headerLines returns.
constexpr std::size_t kHeaderLineCount = 10;

// The lines before the first phrase: "#START", the title and the six work settings.
std::array<std::string, kHeaderLineCount> headerLines(const WorkSettings& settings) {
    // The settings stand in the order in which Parser::run takes them by position.
    return {std::string(keyword::kStart),
            std::string(keyword::kTitle),
            settings.title,
            std::string(keyword::kSetting),
            settings.tempo,
            settings.quarterNoteMs,
            toText(noteValueItem(settings.minimumResolution)),
            settings.minimumInterval,
            settings.resolution,
            toText(timeSignatureItem(settings.timeSignature))};
}

}  // namespace

bool writesSameFile(const Work& a, const Work& b) {
    // Phrases are compared by revision, not line by line; the settings are compared as the lines
    // they would be written as.
    return a.phrases.revision() == b.phrases.revision() &&
           headerLines(a.settings) == headerLines(b.settings);
}

std::string phraseFileText(const Work& work) {
    const auto header = headerLines(work.settings);
    // Adds up the length beforehand, with 2 bytes for each CR LF, so that appending need not
    // reallocate: "#END" counts 4 + 2 = 6.
    std::size_t size = keyword::kFileEnd.size() + 2;
    for (const auto& line : header) {
        size += line.size() + 2;
    }
    for (const auto& phrase : work.phrases.entries()) {
        size += keyword::kData.size() + 2;
        size += phrase->lines.textSize() + 2 * phrase->lines.size();
    }
    std::string text;
    text.reserve(size);
    auto append = [&text](std::string_view line) {
        text += line;
        text += "\r\n";
    };
    for (const auto& line : header) {
        append(line);
    }
    for (const auto& phrase : work.phrases.entries()) {
        // A phrase's lines end at its own "END" and hold nothing after it. They are written
        // whole rather than up to the first "END": a section value read from a file made
        // elsewhere may itself be "END", and the sections are read by position.
        append(keyword::kData);
        for (std::string_view line : phrase->lines) {
            append(line);
        }
    }
    append(keyword::kFileEnd);
    return text;
}

std::string phraseFileBytes(const Work& work, std::vector<CharacterChange>* changes,
                            const FractionDone& done) {
    return encodeCp932(phraseFileText(work), changes, done);
}

std::optional<std::string> phraseFileSizeProblem(std::size_t bytes, std::size_t lines,
                                                 const PhraseFileLimits& limits) {
    // Both limits are inclusive: with a limit of 1000 lines, 1000 pass and 1001 are refused. A
    // file over both is told about its bytes.
    if (bytes > limits.bytes) {
        return "ファイルが大きすぎます(" + toText(static_cast<int64_t>(limits.bytes)) +
               " バイトまで)";
    }
    if (lines > limits.lines) {
        return "行数が多すぎます(" + toText(static_cast<int64_t>(limits.lines)) + "行まで)";
    }
    return std::nullopt;
}

std::size_t phraseFileLineCount(const Work& work) {
    // A work without phrases gives 10 + 1 = 11 lines; one phrase of 14 lines adds 15, making 26.
    std::size_t lines = kHeaderLineCount + 1;  // and "#END"
    for (const auto& phrase : work.phrases.entries()) {
        lines += 1 + phrase->lines.size();  // "DATA" and the phrase's lines
    }
    return lines;
}

std::optional<std::string> phraseFileSaveRefusal(const Work& work, std::string_view bytes,
                                                 const PhraseFileLimits& limits) {
    // The lines are counted from the work and not from the bytes, so both arguments must describe
    // the same state of it.
    if (auto problem = phraseFileSizeProblem(bytes.size(), phraseFileLineCount(work), limits)) {
        return *problem + "\n保存しても開けないファイルになるため、保存しません";
    }
    return std::nullopt;
}

void writePhraseFile(const Work& work, const std::string& path, const PhraseFileLimits& limits) {
    // Throws whenever it is called, so the write at the end is reached only when nothing was
    // refused and a refusal leaves the target file untouched.
    const auto refuse = [&](const std::string& why) {
        throw FileError("ファイル「" + path + "」を保存できません\n" + why);
    };
    if (auto refusal = phraseFileRefusal(work)) {
        refuse(*refusal);
    }
    // The byte limit is for the encoded form, whose length differs from the text's: a full-width
    // kana takes three bytes in UTF-8 and two in CP932.
    const std::string bytes = phraseFileBytes(work);
    if (auto refusal = phraseFileSaveRefusal(work, bytes, limits)) {
        refuse(*refusal);
    }
    writeFileAtomically(path, bytes);
}

std::string readFileText(const std::string& path, const PhraseFileLimits& limits,
                         const FractionDone& done) {
    return decodePhraseFileBytes(readWholeFile(path, limits.bytes), path, limits, done);
}

std::string decodePhraseFileBytes(std::string_view bytes, const std::string& name,
                                  const PhraseFileLimits& limits, const FractionDone& done) {
    const auto refuse = [&](const std::string& why) {
        throw FileError("ファイル「" + name + "」を読み込めません\n" + why);
    };
    // The number of lines is not known yet; with 0 given, only the byte limit can refuse here.
    if (auto problem = phraseFileSizeProblem(bytes.size(), 0, limits)) {
        refuse(*problem);
    }
    std::optional<std::string> text = decodeFileText(bytes, limits.lines, done);
    if (!text) {
        // No text back is taken as too many lines. One more than the limit stands for the real
        // count and brings up the line message, as the byte limit has already been passed.
        refuse(*phraseFileSizeProblem(bytes.size(), limits.lines + 1, limits));
    }
    // refuse() throws, so text holds a value here. Without the move, returning *text would copy
    // the whole string.
    return std::move(*text);
}

bool startsPhraseFile(std::string_view text) {
    // The whole first line has to match; "#START" followed by a space does not.
    return LineCursor(text).line() == keyword::kStart;
}

}  // namespace kavrel
