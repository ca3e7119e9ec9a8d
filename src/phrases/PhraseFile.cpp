#include "PhraseFile.h"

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

constexpr std::size_t kUndecodedLinesKept = 100;

// Reading stops here: the line (from 1) and why.
struct Stop {
    std::size_t line;
    std::string reason;
};

// Reads the file's lines front to back.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : cursor_(text) {}

    // The number of the current line, from 1.
    std::size_t lineNumber() const { return cursor_.index() + 1; }
    // The number of the file's last line (walks to the end: for messages only).
    std::size_t lastLineNumber() const {
        LineCursor ahead = cursor_;
        while (!ahead.atEnd()) {
            ahead.next();
        }
        return ahead.index();
    }
    bool atEnd() const { return cursor_.atEnd(); }
    bool is(std::string_view key) const { return !atEnd() && cursor_.line() == key; }
    std::string_view current() const { return cursor_.line(); }
    // True when `count` more lines follow the current one.
    bool has(std::size_t count) const { return cursor_.hasAhead(count); }
    // The current line (a view into the text), moving on to the next.
    std::string_view take() {
        const std::string_view line = cursor_.line();
        cursor_.next();
        return line;
    }
    void skip() { cursor_.next(); }
    // Number of lines from the current one up to the first `key` line (not counted), or
    // nothing when the text ends first.
    std::optional<std::size_t> linesBefore(std::string_view key) const {
        LineCursor ahead = cursor_;
        std::size_t count = 0;
        for (; !ahead.atEnd(); ahead.next(), ++count) {
            if (ahead.line() == key) {
                return count;
            }
        }
        return std::nullopt;
    }

  private:
    LineCursor cursor_;
};

class Parser {
  public:
    Parser(std::string_view text, PhraseFileContent& content) : in_(text), content_(content) {}

    void run() {
        in_.skip();  // "#START"
        if (in_.is(keyword::kTitle)) {
            if (!in_.has(1)) {
                endedEarly("タイトルがありません");
            }
            in_.skip();
            content_.title = std::string(value("タイトル"));
        }
        if (in_.is(keyword::kSetting)) {
            if (!in_.has(6)) {
                endedEarly("SETTINGの値がありません");
            }
            in_.skip();
            PhraseFileSettings settings;
            settings.tempo = value("テンポ(SETTINGの1番目)");
            settings.quarterNoteMs = value("四分音符の長さ(SETTINGの2番目)");
            settings.minimumResolution =
                number(value("最小分解能(SETTINGの3番目)"), "最小分解能(SETTINGの3番目)");
            settings.minimumInterval = value("min=(SETTINGの4番目)");
            settings.resolution = value("分解能=(SETTINGの5番目)");
            settings.timeSignature = number(value("拍子(SETTINGの6番目)"), "拍子(SETTINGの6番目)");
            content_.settings = settings;
        }
        for (int number = 1;; ++number) {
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
        }
    }

    int phrase = 0;
    std::string phraseName;

  private:
    [[noreturn]] void endedEarly(const std::string& what) const {
        throw Stop{in_.lastLineNumber(), "ファイルが途中で終わっています(" + what + ")"};
    }

    [[noreturn]] void unexpected(const std::string& expected) const {
        throw Stop{in_.lineNumber(),
                   expected + "があるはずです(「" + excerpt(in_.current()) + "」があります)"};
    }

    // The current line as a value, checked as the writer checks its fields.
    std::string_view value(std::string_view what) {
        const std::size_t line = in_.lineNumber();
        const std::string_view text = in_.take();
        if (auto problem = lineValueProblem(text, what)) {
            throw Stop{line, *problem};
        }
        return text;
    }

    int32_t number(std::string_view text, std::string_view what) const {
        try {
            return toInt(text);
        } catch (const ConversionError&) {
            throw Stop{in_.lineNumber() - 1,
                       std::string(what) + "「" + excerpt(text) + "」が整数ではありません"};
        }
    }

    // One section of a phrase block: its keyword and `values` value lines, copied unchanged.
    std::vector<std::string_view> section(std::string_view key, std::size_t values) {
        const std::string name(key);
        if (!in_.is(key)) {
            if (in_.atEnd()) {
                endedEarly(name + "がありません");
            }
            unexpected(name);
        }
        if (!in_.has(values)) {
            endedEarly(name + "の値がありません");
        }
        in_.skip();
        std::vector<std::string_view> taken;
        for (std::size_t i = 0; i < values; ++i) {
            taken.push_back(value(name + "の値"));
        }
        return taken;
    }

    static void keep(TextLines& lines, std::string_view key,
                     const std::vector<std::string_view>& values) {
        lines.push_back(key);
        for (std::string_view v : values) {
            lines.push_back(v);
        }
    }

    // A "DATA" block after its "DATA" line: the four sections, then the melody lines through
    // the first "END".
    Phrase readBlock() {
        const std::string minimumNote =
            toText(number(section(keyword::kMinimumNote, 1).front(), "MINIMUMONPUの値"));
        const auto name = section(keyword::kName, 1);
        if (isKeyword(name.front())) {
            throw Stop{in_.lineNumber() - 1,
                       "名前「" + std::string(name.front()) + "」はキーワードなので読めません"};
        }
        phraseName = excerpt(name.front());
        const auto rest = section(keyword::kRest, 4);
        const auto accidentals = section(keyword::kAccidentals, 1);
        const auto melodyLines = in_.linesBefore(keyword::kEnd);
        if (!melodyLines) {
            endedEarly("ENDがありません");
        }
        Phrase phrase;
        phrase.name = std::string(name.front());
        phrase.lines.reserve(11 + *melodyLines + 1, 64 + 8 * *melodyLines);
        keep(phrase.lines, keyword::kMinimumNote, {minimumNote});
        keep(phrase.lines, keyword::kName, name);
        keep(phrase.lines, keyword::kRest, rest);
        keep(phrase.lines, keyword::kAccidentals, accidentals);
        for (std::size_t i = 0; i < *melodyLines; ++i) {
            phrase.lines.push_back(value("メロディの値"));
        }
        phrase.lines.push_back(in_.take());  // "END"
        return phrase;
    }

    LineReader in_;
    PhraseFileContent& content_;
};

// The name of phrase line `index` in messages: its section or its melody row and field.
std::string phraseLineName(std::size_t index) {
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
    const std::size_t melodyIndex = index - 12;
    return toText(static_cast<int64_t>(melodyIndex / kFieldCount) + 1) + "行目の" +
           kFields[melodyIndex % kFieldCount];
}

}  // namespace

std::string describeFault(const PhraseFileFault& fault) {
    std::string where;
    if (fault.phrase == 0) {
        where = "タイトルと設定";
    } else {
        where = "フレーズ" + toText(fault.phrase);
        if (!fault.phraseName.empty()) {
            where += "「" + fault.phraseName + "」";
        }
    }
    return toText(static_cast<int64_t>(fault.line)) + "行目(" + where + "): " + fault.reason;
}

PhraseFileContent parsePhraseFile(std::string_view text) {
    PhraseFileContent content;
    Parser parser(text, content);
    try {
        parser.run();
    } catch (const Stop& stop) {
        content.fault = PhraseFileFault{stop.line, parser.phrase, parser.phraseName, stop.reason};
    }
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

void applyPhraseFile(Work& work, PhraseFileContent content) {
    WorkSettings& settings = work.settings;
    work.phrases.clear();
    if (content.title) {
        settings.title = *content.title;
    }
    if (const auto& read = content.settings) {
        settings.tempo = read->tempo;
        settings.quarterNoteMs = read->quarterNoteMs;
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
    PhraseFileContent content = parsePhraseFile(text);
    if (content.fault) {
        throw PhraseFileError(describeFault(*content.fault));
    }
    applyPhraseFile(work, std::move(content));
}

std::optional<std::string> phraseFileRefusal(const Work& work) {
    const WorkSettings& settings = work.settings;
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
            if (lineValueProblem(line, "")) {
                return lineValueProblem(line, label + phraseLineName(l));
            }
        }
    }
    return std::nullopt;
}

std::string phraseFileText(const Work& work) {
    const WorkSettings& settings = work.settings;
    const std::string header[] = {std::string(keyword::kStart),
                                  std::string(keyword::kTitle),
                                  settings.title,
                                  std::string(keyword::kSetting),
                                  settings.tempo,
                                  settings.quarterNoteMs,
                                  toText(noteValueItem(settings.minimumResolution)),
                                  settings.minimumInterval,
                                  settings.resolution,
                                  toText(timeSignatureItem(settings.timeSignature))};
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

std::string phraseFileBytes(const Work& work, std::vector<CharacterChange>* changes) {
    return encodeCp932(phraseFileText(work), changes);
}

std::optional<std::string> phraseFileSizeProblem(std::size_t bytes, std::size_t lines,
                                                 const PhraseFileLimits& limits) {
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
    constexpr std::size_t kHeaderLines = 10;  // "#START" through the six settings
    std::size_t lines = kHeaderLines + 1;     // and "#END"
    for (const auto& phrase : work.phrases.entries()) {
        lines += 1 + phrase->lines.size();  // "DATA" and the phrase's lines
    }
    return lines;
}

std::optional<std::string> phraseFileSaveRefusal(const Work& work, std::string_view bytes,
                                                 const PhraseFileLimits& limits) {
    if (auto problem = phraseFileSizeProblem(bytes.size(), phraseFileLineCount(work), limits)) {
        return *problem + "\n保存しても開けないファイルになるため、保存しません";
    }
    return std::nullopt;
}

void writePhraseFile(const Work& work, const std::string& path, const PhraseFileLimits& limits) {
    const auto refuse = [&](const std::string& why) {
        throw FileError("ファイル「" + path + "」を保存できません\n" + why);
    };
    if (auto refusal = phraseFileRefusal(work)) {
        refuse(*refusal);
    }
    const std::string bytes = phraseFileBytes(work);
    if (auto refusal = phraseFileSaveRefusal(work, bytes, limits)) {
        refuse(*refusal);
    }
    writeFileAtomically(path, bytes);
}

std::string readFileText(const std::string& path, const PhraseFileLimits& limits) {
    return decodePhraseFileBytes(readWholeFile(path, limits.bytes), path, limits);
}

std::string decodePhraseFileBytes(std::string_view bytes, const std::string& name,
                                  const PhraseFileLimits& limits) {
    const auto refuse = [&](const std::string& why) {
        throw FileError("ファイル「" + name + "」を読み込めません\n" + why);
    };
    if (auto problem = phraseFileSizeProblem(bytes.size(), 0, limits)) {
        refuse(*problem);
    }
    std::string text = decodeFileText(bytes);
    if (auto problem = phraseFileSizeProblem(bytes.size(), countLines(text), limits)) {
        refuse(*problem);
    }
    return text;
}

bool startsPhraseFile(std::string_view text) {
    return LineCursor(text).line() == keyword::kStart;
}

}  // namespace kavrel
