#include "PhraseFile.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "../editing/TimeSignature.h"
#include "../model/DecimalText.h"
#include "ControlItems.h"
#include "FileAccess.h"
#include "Keywords.h"
#include "TextCodec.h"

namespace kavrel {

namespace {

constexpr int kNoteValueCount = 4;
constexpr int kTimeSignatureCount = 2;

// Malformed phrase file content; the message tells the user where and what.
class PhraseFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void endedEarly(const std::string& what) {
    throw PhraseFileError("フレーズファイルが途中で終わっています(" + what + ")");
}

[[noreturn]] void unreadable(std::size_t line, const std::string& expected) {
    throw PhraseFileError("フレーズファイルの" + toText(static_cast<int64_t>(line) + 1) +
                          "行目が読めません(" + expected + "があるはずです)");
}

std::string phraseLabel(int number) {
    return "フレーズ" + toText(number) + "の";
}

// Reads the file's lines front to back.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : cursor_(text) {}

    std::size_t position() const { return cursor_.index(); }
    bool atEnd() const { return cursor_.atEnd(); }
    bool is(std::string_view key) const { return !atEnd() && cursor_.line() == key; }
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

// One section of a phrase block: its keyword and `values` value lines, copied unchanged.
// The values are returned, so that the caller can look at them before they are kept.
std::vector<std::string_view> takeSection(LineReader& in, std::string_view key, std::size_t values,
                                          int number) {
    if (!in.is(key)) {
        if (in.atEnd()) {
            endedEarly(phraseLabel(number) + std::string(key) + "がありません");
        }
        unreadable(in.position(), phraseLabel(number) + std::string(key));
    }
    if (!in.has(values)) {
        endedEarly(phraseLabel(number) + std::string(key) + "の値がありません");
    }
    in.skip();
    std::vector<std::string_view> taken;
    for (std::size_t i = 0; i < values; ++i) {
        taken.push_back(in.take());
    }
    return taken;
}

void keep(TextLines& lines, std::string_view key, const std::vector<std::string_view>& values) {
    lines.push_back(key);
    for (std::string_view value : values) {
        lines.push_back(value);
    }
}

// A "DATA" block after its "DATA" line: the four sections, then the melody lines through
// the first "END".
Phrase readBlock(LineReader& in, int number) {
    const std::string minimumNote =
        toText(toInt(takeSection(in, keyword::kMinimumNote, 1, number).front()));
    const auto name = takeSection(in, keyword::kName, 1, number);
    if (isKeyword(name.front())) {
        throw PhraseFileError(phraseLabel(number) + "名前「" + std::string(name.front()) +
                              "」はキーワードなので読めません");
    }
    const auto rest = takeSection(in, keyword::kRest, 4, number);
    const auto accidentals = takeSection(in, keyword::kAccidentals, 1, number);
    const auto melodyLines = in.linesBefore(keyword::kEnd);
    if (!melodyLines) {
        endedEarly(phraseLabel(number) + "ENDがありません");
    }
    Phrase phrase;
    phrase.name = std::string(name.front());
    phrase.lines.reserve(11 + *melodyLines + 1, 64 + 8 * *melodyLines);
    keep(phrase.lines, keyword::kMinimumNote, {minimumNote});
    keep(phrase.lines, keyword::kName, name);
    keep(phrase.lines, keyword::kRest, rest);
    keep(phrase.lines, keyword::kAccidentals, accidentals);
    for (std::size_t i = 0; i <= *melodyLines; ++i) {
        phrase.lines.push_back(in.take());
    }
    return phrase;
}

}  // namespace

std::string phraseFileText(const Workspace& ws) {
    const FormValues& form = ws.form;
    const std::string header[] = {std::string(keyword::kStart),
                                  std::string(keyword::kTitle),
                                  form.title,
                                  std::string(keyword::kSetting),
                                  form.tempo,
                                  form.quarterNoteMs,
                                  toText(form.minimumResolution),
                                  form.minimumInterval,
                                  form.resolution,
                                  toText(form.timeSignature)};
    std::size_t size = keyword::kFileEnd.size() + 2;
    for (const auto& line : header) {
        size += line.size() + 2;
    }
    for (const Phrase& phrase : ws.phrases.phrases()) {
        size += keyword::kData.size() + 2;
        size += phrase.lines.textSize() + 2 * phrase.lines.size();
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
    for (const Phrase& phrase : ws.phrases.phrases()) {
        // A phrase's lines end at its own "END" and hold nothing after it. They are written
        // whole rather than up to the first "END": a section value read from a file made
        // elsewhere may itself be "END", and the sections are read by position.
        append(keyword::kData);
        for (std::string_view line : phrase.lines) {
            append(line);
        }
    }
    append(keyword::kFileEnd);
    return text;
}

std::string phraseFileBytes(const Workspace& ws) {
    return encodeCp932(phraseFileText(ws));
}

void writePhraseFile(const Workspace& ws, const std::string& path) {
    writeFileAtomically(path, phraseFileBytes(ws));
}

std::string readFileText(const std::string& path) {
    std::string text = decodeFileText(readWholeFile(path, kMaxPhraseFileBytes));
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                 std::count(text.begin(), text.end(), '\r'));
    if (breaks > kMaxPhraseFileLines) {
        throw FileError("ファイル「" + path + "」を読み込めません\n行数が多すぎます(" +
                        toText(static_cast<int64_t>(kMaxPhraseFileLines)) + "行まで)");
    }
    return text;
}

bool startsPhraseFile(std::string_view text) {
    return LineCursor(text).line() == keyword::kStart;
}

void readPhraseFile(Workspace& ws, std::string_view text) {
    FormValues& form = ws.form;
    ws.phrases.clear();
    form.selectedPhrase = -1;

    LineReader in(text);
    in.skip();  // "#START"
    if (in.is(keyword::kTitle)) {
        if (!in.has(1)) {
            endedEarly("タイトルがありません");
        }
        in.skip();
        form.title = std::string(in.take());
    }
    if (in.is(keyword::kSetting)) {
        if (!in.has(6)) {
            endedEarly("SETTINGの値がありません");
        }
        in.skip();
        form.tempo = std::string(in.take());
        form.quarterNoteMs = std::string(in.take());
        form.minimumResolution = comboBoxItem(toInt(in.take()), kNoteValueCount);
        form.minimumInterval = std::string(in.take());
        form.resolution = std::string(in.take());
        const int signature = radioGroupItem(toInt(in.take()), kTimeSignatureCount);
        if (signature != form.timeSignature) {
            applyTimeSignature(form, signature);
        }
    }
    for (int number = 1;; ++number) {
        if (in.is(keyword::kFileEnd)) {
            return;
        }
        if (in.atEnd()) {
            endedEarly("#ENDがありません");
        }
        if (!in.is(keyword::kData)) {
            unreadable(in.position(), "DATAか#END");
        }
        in.skip();
        ws.phrases.append(readBlock(in, number));
    }
}

}  // namespace kavrel
