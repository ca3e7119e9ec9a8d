/*
 * Runs the command line tool: runTool() answers help and version, hands quantise, pitches and snap
 * to their own functions, and otherwise parses the options, loads a phrase file into a Work and
 * lists it, exports it as MIDI or prints its keys. The helpers report trouble by throwing, and the
 * type thrown decides the exit status and whether the usage is shown. A loaded Work is only read
 * by the commands, which expand a phrase's stored lines through viewOf() when they need its rows.
 */
#include "ToolCommands.h"

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "../editing/BarRoll.h"
#include "../model/DecimalText.h"
#include "../model/NoteValue.h"
#include "../model/TextExcerpt.h"
#include "../model/VirtualKey.h"
#include "../model/Work.h"
#include "../output/KeySequence.h"
#include "../output/MelodyExport.h"
#include "../phrases/FileAccess.h"
#include "../phrases/PhraseFile.h"
#include "../phrases/PhraseLines.h"
#include "../phrases/TextCodec.h"
#include "QuantiseCommand.h"
#include "SongCommands.h"

#ifndef KAVREL_VERSION
// Must be a string literal, since the version message joins it to its neighbours at compile time.
#define KAVREL_VERSION "unknown"
#endif

namespace kavrel {

namespace {

constexpr const char* kUsage =
    "使い方: kavrel-tool list WORK-kvrl.txt\n"
    "        kavrel-tool export WORK-kvrl.txt [--phrase 名前か番号] -o OUT.mid\n"
    "        kavrel-tool keys WORK-kvrl.txt --phrase 名前か番号 [--start-bar N]\n"
    "        kavrel-tool quantise TAPS --quarter-ms N [--by tempo|shortest]"
    " [--minimum-note 16|8|4|2]\n"
    "        kavrel-tool pitches SONG --taps TAPS [--range LOW-HIGH]\n"
    "        kavrel-tool snap SONG --taps TAPS [--range LOW-HIGH]\n"
    "        kavrel-tool --help | --version\n"
    "\n"
    "list    フレーズファイルのタイトル、作品の設定、すべてのフレーズを表示します\n"
    "export  1つのフレーズ、またはすべてのフレーズをそれぞれ新しい小節から、\n"
    "        Standard MIDI Fileに書き出します(解析前のフレーズは飛ばします)\n"
    "keys    フレーズを送信するときにSendKeyが打つキーを、1行に1つずつ表示します\n"
    "quantise タップの時刻(ms、1行に1つ、- で標準入力)の間隔ごとに、音符長を16分音符の数で\n"
    "        表示します。単位はテンポの16分音符(--quarter-ms ÷ 4)か、最短の間隔です\n"
    "pitches 曲の中のタップ(ms、1行に1つ、- で標準入力)から次のタップまでを1音として、\n"
    "        音の高さの候補を3つまで(MIDIノート番号、有力な順)とタブ、1つ目の確からしさ(0〜1)を\n"
    "        1行に表示します。最後のタップは最後の音の終わりです\n"
    "snap    タップを「発音に合わせる」と同じように曲の発音の位置へ動かし、1行に1つ表示します\n"
    "\n"
    "TAPS のタップ時刻は早い順に並べます(前の時刻より後でない行は入力の誤りです)。\n"
    "pitches と snap では曲の頭からのmsで、曲の長さを超えるタップがあると\n"
    "入力の誤りとして終了します。--range は窓の「音域」と同じで、音名か MIDI ノート番号で\n"
    "E2-C6 や 40-84 のように指定します(指定しなければ C3-C6)\n"
    "\n"
    "WORK-kvrl.txt を - にすると標準入力から読み、-o - で標準出力に書き出します。\n"
    "終了ステータス: 0 成功、1 出力を書き込めない、2 入力の誤り(使い方、ファイルがない・\n"
    "壊れている、フレーズがない・書き出せない)\n";

// The path as typed, and below it the name that messages show in its place.
constexpr const char* kStandardInput = "-";
constexpr const char* kStandardInputName = "標準入力";

// A problem with the input: the message goes to stderr and the status is 2.
class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A command line that is not one the tool takes: the message and the usage go to stderr.
class UsageError : public ToolError {
  public:
    using ToolError::ToolError;
};

// The output could not be written: status 1.
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The optional members tell an option that was not given from one given an empty value, as in
// "--phrase=".
struct Options {
    std::string command;
    std::string file;
    std::optional<std::string> phrase;
    std::optional<std::string> output;
    std::optional<std::string> startBar;
};

// The options each command takes.
const std::map<std::string, std::set<std::string>> kCommands = {
    {"list", {}},
    {"export", {"--phrase", "--output"}},
    {"keys", {"--phrase", "--start-bar"}},
};

// Splits the arguments into options and positional ones in a single pass, then checks them against
// the command. Whether an option suits the command can only be judged after the loop, because
// options may stand before the command's name.
Options parse(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> positional;
    std::set<std::string> given;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" names standard input and is positional, and so is an empty argument. After
        // "--" everything is, which lets a file name begin with a minus.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> attached;
        // Only the first "=" splits, so "--phrase=a=b" gives the name "--phrase" and the value
        // "a=b". Short options are not split.
        if (const std::size_t equals = arg.find('=');
            arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            attached = arg.substr(equals + 1);
        }
        // One name for both spellings, so that "-o" together with "--output" counts as given twice
        // and kCommands needs only the long form.
        if (name == "-o") {
            name = "--output";
        }
        std::optional<std::string>* target = name == "--phrase"      ? &options.phrase
                                             : name == "--output"    ? &options.output
                                             : name == "--start-bar" ? &options.startBar
                                                                     : nullptr;
        if (!target) {
            throw UsageError("知らないオプションです: " + excerpt(arg));
        }
        if (!given.insert(name).second) {
            throw UsageError("オプション " + excerpt(name) + " が2回指定されています");
        }
        // An attached value wins, even an empty one. Otherwise the next argument is consumed
        // whatever it looks like, which is what makes "-o -" work.
        if (attached) {
            *target = *attached;
        } else if (i + 1 < args.size()) {
            *target = args[++i];
        } else {
            throw UsageError(excerpt(arg) + " には値が必要です");
        }
    }
    if (positional.empty()) {
        throw UsageError("コマンドとフレーズファイルを指定してください");
    }
    options.command = positional[0];
    const auto command = kCommands.find(options.command);
    if (command == kCommands.end()) {
        throw UsageError("知らないコマンドです: " + excerpt(options.command));
    }
    // The command and one file, no more and no less; the first argument too many is the one named.
    if (positional.size() != 2) {
        throw UsageError(positional.size() < 2 ? "フレーズファイルを指定してください"
                                               : "引数が多すぎます: " + excerpt(positional[2]));
    }
    options.file = positional[1];
    for (const std::string& name : given) {
        if (!command->second.contains(name)) {
            throw UsageError(options.command + " は " + excerpt(name) + " をとりません");
        }
    }
    return options;
}

// A message of the core as one line of stderr.
std::string oneLine(std::string text) {
    // The search goes on from the place just replaced, which no longer holds a newline. A message
    // "a\nb" comes out as "a: b".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, ": ");
    }
    return text;
}

// Collects standard input block by block, as its length is not known beforehand. The FileError
// messages thrown here hold a newline, which oneLine() folds before they are printed.
std::string readAll(std::istream& in) {
    std::string bytes;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the stream's fail state, yet gcount()
        // still tells how many bytes it brought; they must be appended before the loop tests the
        // stream.
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after every block, so that input over the limit stops the reading there instead
        // of filling memory to its end.
        if (auto problem = phraseFileSizeProblem(bytes.size(), 0, kPhraseFileLimits)) {
            throw FileError(std::string("ファイル「") + kStandardInputName +
                            "」を読み込めません\n" + *problem);
        }
    }
    // Reaching the end also leaves the stream failed; only bad() tells a real read error from it.
    if (in.bad()) {
        throw FileError(std::string("ファイル「") + kStandardInputName + "」を読み込めません");
    }
    return bytes;
}

// Reads the work in a phrase file as the window reads a dropped file, but whole or not at all.
void load(Work& work, const std::string& path, std::istream& in, std::ostream& err) {
    const bool standardInput = path == kStandardInput;
    const std::string name = standardInput ? kStandardInputName : path;
    // Both branches end in decoded text: bytes from standard input are decoded here, a named file
    // by readFileText().
    const std::string text =
        standardInput ? decodePhraseFileBytes(readAll(in), name) : readFileText(path);
    if (!startsPhraseFile(text)) {
        throw ToolError("ファイル「" + name +
                        "」はフレーズファイルではありません(1行目が#STARTではありません)");
    }
    PhraseFileContent content = parsePhraseFile(text);
    // Whole or not at all: a fault throws before applyPhraseFile() runs, so `work` is not filled
    // from the part that could be read.
    if (content.fault) {
        throw ToolError("ファイル「" + name +
                        "」を最後まで読めません: " + describeFault(*content.fault));
    }
    // Undecodable characters are a warning, not an error. The first ten line numbers are listed,
    // and with an eleventh the text says that there are more.
    if (!content.undecodedLines.empty()) {
        std::string lines;
        for (std::size_t i = 0; i < content.undecodedLines.size() && i < 10; ++i) {
            lines += (i == 0 ? "" : ", ") + toText(static_cast<int64_t>(content.undecodedLines[i]));
        }
        err << "kavrel-tool: 注意: ファイル「" << name << "」の" << lines
            << (content.undecodedLines.size() > 10 ? "行目ほか" : "行目")
            << "に読めない文字があり、「\xEF\xBF\xBD」として扱います\n";
    }
    applyPhraseFile(work, std::move(content));
}

// A phrase by its name, else by its number from 1.
int findPhrase(const Work& work, const std::string& nameOrNumber) {
    // Names are tried first, so a phrase named "2" is found before the second phrase is. Among
    // equal names the earliest wins.
    for (int i = 0; i < work.phrases.size(); ++i) {
        if (work.phrases.at(i).name == nameOrNumber) {
            return i;
        }
    }
    try {
        // Numbers count from 1 as in the list command's output, indexes from 0. A text that is no
        // number falls through to the same message as a number out of range.
        const int number = toInt(nameOrNumber);
        if (number >= 1 && number <= work.phrases.size()) {
            return number - 1;
        }
    } catch (const ConversionError&) {
    }
    throw ToolError("その名前または番号のフレーズはありません: " + excerpt(nameOrNumber));
}

std::string phraseLabel(const Work& work, int index) {
    return "フレーズ" + toText(index + 1) + "「" + excerpt(work.phrases.at(index).name) + "」";
}

std::string unanalysedText(const Work& work, int index) {
    return phraseLabel(work, index) + "は音符長がありません(解析前に保存されたフレーズです)";
}

// A phrase's melody and settings, as recalling it into the window would give them.
struct PhraseView {
    std::vector<MelodyRow> rows;
    PhraseSettings settings;

    // True when a note row has no length: a phrase stored before the analysis.
    bool unanalysed() const {
        // Starts at 1 because row 0 is not a note row. A melody without note rows therefore counts
        // as analysed.
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (rows[r][Field::Length].empty()) {
                return true;
            }
        }
        return false;
    }
};

// Replays the phrase's stored lines into a fresh list and fresh settings, so that nothing carries
// over from another phrase. Whatever the lines make it throw is reported with the phrase's number
// and name, as bad input.
PhraseView viewOf(const Work& work, int index) {
    MelodyList melody;
    PhraseSettings settings;
    try {
        applyPhraseLines(melody, settings, work.phrases.at(index).lines);
    } catch (const std::exception& e) {
        throw ToolError(phraseLabel(work, index) + ": " + e.what());
    }
    return {melody.rows(), settings};
}

std::string itemText(int item) {
    // The note value's name is looked up only for an item that noteValueAt() knows; for others the
    // bare number is shown, which also keeps the index inside kNoteValueItems.
    return noteValueAt(item)
               ? toText(item) + " (" + kNoteValueItems[static_cast<std::size_t>(item)] + ")"
               : toText(item);
}

// The sum of the lengths, or empty when a length is missing or not a number.
std::string totalLength(const PhraseView& phrase) {
    // The total has 64 bits because each length may be as large as 32 bits allow. A single
    // unreadable length empties the whole result, so a partial sum is not shown as the total.
    int64_t total = 0;
    for (std::size_t r = 1; r < phrase.rows.size(); ++r) {
        try {
            total += toInt(phrase.rows[r][Field::Length]);
        } catch (const ConversionError&) {
            return {};
        }
    }
    return toText(total);
}

// Prints the work's settings and then each phrase in file order. Phrases not yet analysed are
// listed too, with an empty total length.
void list(const Work& work, std::ostream& out) {
    const WorkSettings& settings = work.settings;
    out << "title: " << settings.title << '\n'
        << "tempo: " << settings.tempo << '\n'
        << "quarter note (ms): " << settings.quarterNoteMs << '\n'
        << "minimum resolution: " << itemText(noteValueItem(settings.minimumResolution)) << '\n'
        << "minimum interval (ms): " << settings.minimumInterval << '\n'
        << "resolution (ms): " << settings.resolution << '\n'
        << "time signature: "
        << (settings.timeSignature == TimeSignature::ThreeFour ? "3/4" : "4/4") << '\n';
    for (int i = 0; i < work.phrases.size(); ++i) {
        const PhraseView phrase = viewOf(work, i);
        // The row count leaves out row 0. The test for an empty list comes first because size() is
        // unsigned, and 0 - 1 would wrap to a huge number.
        out << "phrase " << i + 1 << ": " << work.phrases.at(i).name << '\n'
            << "  note rows: " << (phrase.rows.empty() ? 0 : phrase.rows.size() - 1) << '\n'
            << "  total length (sixteenths): " << totalLength(phrase) << '\n'
            << "  lead-in rest (sixteenths): " << leadInRest(phrase.settings) << '\n'
            << "  accidentals: "
            << (phrase.settings.accidentals == 0 ? "flats (b優先)" : "sharps (#優先)") << '\n';
    }
}

// Sends the finished bytes to standard output or a file. Either kind of failure leaves as a
// WriteError, which runTool() turns into status 1.
void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& out) {
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (path == "-") {
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Flushed at once, since a full disk or a closed pipe may show only when the buffer is
        // written out.
        out.flush();
        if (!out) {
            throw WriteError("標準出力に書き込めません");
        }
        return;
    }
    try {
        writeFileAtomically(path, data, SpecialTarget::WriteDirectly);
    } catch (const FileError& e) {
        // Rethrown as another type because a FileError from reading the input means status 2, and
        // runTool() could not tell the two apart.
        throw WriteError(e.what());
    }
}

// Puts the chosen phrases into one song, a track for each, laid one after another in time. Without
// --phrase the whole work is chosen, in its own order.
void exportMidi(const Work& work, const Options& options, std::ostream& out, std::ostream& err) {
    if (!options.output) {
        throw UsageError("export には -o OUT.mid が必要です");
    }
    const WorkSettings& settings = work.settings;
    SmfSong song;
    song.microsPerQuarter = microsPerQuarter(settings.quarterNoteMs, settings.tempo);
    song.beatsPerBar = beatsPerBar(settings.timeSignature);
    std::vector<int> chosen;
    if (options.phrase) {
        chosen.push_back(findPhrase(work, *options.phrase));
    } else {
        for (int i = 0; i < work.phrases.size(); ++i) {
            chosen.push_back(i);
        }
    }
    if (chosen.empty()) {
        throw ToolError("ファイル「" + options.file + "」の作品にはフレーズがありません");
    }
    // The tick where the next track begins. It moves on only when a track is written, so a skipped
    // phrase leaves no gap.
    uint32_t start = 0;
    int written = 0;
    for (int index : chosen) {
        const PhraseView phrase = viewOf(work, index);
        if (phrase.unanalysed()) {
            const std::string why = unanalysedText(work, index);
            // A phrase asked for by name or number must be exported, so one without lengths is an
            // error. When the whole work is exported it is passed over with a note on `err`.
            if (options.phrase) {
                throw ToolError(why);
            }
            err << "kavrel-tool: " << why << "。書き出さずに飛ばします\n";
            continue;
        }
        const int rest = leadInRest(phrase.settings);
        try {
            // The same rows, rest and start go into the track and into the end tick below, so the
            // next phrase begins at a bar line after this one's real end. The try also covers the
            // encoding of the name, so that its failure names the phrase as well.
            song.tracks.push_back(trackFromMelody(encodeCp932(work.phrases.at(index).name),
                                                  phrase.rows, rest, start));
            start = nextBarStart(melodyEndTick(phrase.rows, rest, start), song.beatsPerBar);
        } catch (const std::exception& e) {
            throw ToolError(phraseLabel(work, index) + "を書き出せません: " + e.what());
        }
        ++written;
    }
    // Reached when each phrase chosen was skipped; without this check a file with no tracks would
    // be written.
    if (written == 0) {
        throw ToolError("書き出せるフレーズがありません");
    }
    // The output is touched only after the last track was built, so a phrase that fails leaves an
    // existing file as it was.
    writeOutput(*options.output, writeStandardMidiFile(song), out);
    // With "-" the MIDI bytes themselves are on `out`, and a line of text after them would become
    // part of the data.
    if (*options.output != "-") {
        out << "書き出しました: " << *options.output << "(フレーズ" << written << "個)\n";
    }
}

std::string keyName(int key) {
    switch (key) {
        case kVkLeft:
            return "Left";
        case kVkRight:
            return "Right";
        case kVkUp:
            return "Up";
        case kVkDown:
            return "Down";
        case kVkColon:
            return ":";
        default:
            // The codes of the digit keys equal their characters, so key 53 is printed as "5".
            if (key >= '0' && key <= '9') {
                return std::string(1, static_cast<char>(key));
            }
            return "0x" + toText(key);
    }
}

// Prints the keys that would send one phrase. The phrase is required, and it must have its
// lengths, for the same reason as in the export: they are part of what is sent.
void keys(const Work& work, const Options& options, std::ostream& out) {
    if (!options.phrase) {
        throw UsageError("keys には --phrase 名前か番号 が必要です");
    }
    const int index = findPhrase(work, *options.phrase);
    const PhraseView phrase = viewOf(work, index);
    if (phrase.unanalysed()) {
        throw ToolError(unanalysedText(work, index));
    }
    MelodyList melody;
    // buildKeySequence() takes a MelodyList, so the rows of the view are put back into one.
    melody.replaceAll(phrase.rows);
    std::vector<int> sequence;
    try {
        // The start bar is passed on as the text that was typed, "1" when none was, and judging it
        // is left to buildKeySequence(). The sequence is complete before the first key is printed,
        // so a failure leaves no partial list.
        sequence =
            buildKeySequence(melody, options.startBar.value_or("1"), leadInRest(phrase.settings));
    } catch (const std::exception& e) {
        throw ToolError(phraseLabel(work, index) + "のキーを作れません: " + e.what());
    }
    for (int key : sequence) {
        out << keyName(key) << '\n';
    }
}

}  // namespace

int runTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err) {
    // With both backends null, pitches and snap end with a message that songs cannot be opened
    // here; the other commands do not need them.
    return runTool(args, in, out, err, SongToolBackends{});
}

int runTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const SongToolBackends& backends) {
    // Looks through the arguments before a command is chosen, so "quantise --help" shows the usage
    // too. The search ends at "--", after which such a word may be a file's name.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            // Flushed before the status is chosen, so that text which never reached its target is
            // not reported as done.
            return out.flush() ? kToolDone : kToolWriteFailed;
        }
        if (arg == "--version") {
            out << "kavrel-tool " KAVREL_VERSION "\n";
            return out.flush() ? kToolDone : kToolWriteFailed;
        }
    }
    if (!args.empty() && args[0] == "help") {
        out << kUsage;
        return out.flush() ? kToolDone : kToolWriteFailed;
    }
    // This command and the two below have their own argument parsers and do not appear in
    // kCommands. They are recognised only as the first argument, which is cut off before the rest
    // is passed on.
    if (!args.empty() && args[0] == "quantise") {
        return runQuantise({args.begin() + 1, args.end()}, in, out, err);
    }
    if (!args.empty() && args[0] == "pitches") {
        return runPitches({args.begin() + 1, args.end()}, in, out, err, backends);
    }
    if (!args.empty() && args[0] == "snap") {
        return runSnap({args.begin() + 1, args.end()}, in, out, err, backends);
    }
    try {
        const Options options = parse(args);
        Work work;
        load(work, options.file, in, err);
        if (options.command == "list") {
            list(work, out);
        } else if (options.command == "export") {
            exportMidi(work, options, out, err);
        } else {
            // Only keys is left here, because parse() has already refused names outside kCommands.
            keys(work, options, out);
        }
        // The commands write to `out` without checking it. The stream remembers an earlier
        // failure, so this one test covers their output.
        if (!out.flush()) {
            throw WriteError("標準出力に書き込めません");
        }
        return kToolDone;
    } catch (const UsageError& e) {
        // UsageError derives from ToolError and so from std::exception; its handler must come
        // before the general one, or the usage would not be shown.
        err << "kavrel-tool: " << e.what() << '\n' << kUsage;
        return kToolBadInput;
    } catch (const WriteError& e) {
        err << "kavrel-tool: " << oneLine(e.what()) << '\n';
        return kToolWriteFailed;
    } catch (const std::exception& e) {
        // Takes the remaining kinds, ToolError and FileError among them, as bad input.
        err << "kavrel-tool: " << oneLine(e.what()) << '\n';
        return kToolBadInput;
    }
}

int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The form for callers without a stream of their own: "-" then reads the process's standard
    // input.
    return runTool(args, std::cin, out, err);
}

}  // namespace kavrel
