#include "ToolCommands.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "../editing/BarRoll.h"
#include "../model/DecimalText.h"
#include "../model/FormValues.h"
#include "../model/VirtualKey.h"
#include "../model/Workspace.h"
#include "../output/KeySequence.h"
#include "../output/MelodyExport.h"
#include "../phrases/FileAccess.h"
#include "../phrases/PhraseFile.h"
#include "../phrases/PhraseLines.h"
#include "../phrases/TextCodec.h"
#include "QuantiseCommand.h"

namespace kavrel {

namespace {

constexpr const char* kUsage =
    "usage: kavrel-tool list WORK-kvrl.txt\n"
    "       kavrel-tool export WORK-kvrl.txt [--phrase NAME-OR-NUMBER] -o OUT.mid\n"
    "       kavrel-tool keys WORK-kvrl.txt --phrase NAME-OR-NUMBER [--start-bar N]\n"
    "       kavrel-tool quantise TAPS --quarter-ms N [--by tempo|shortest]"
    " [--minimum-note 16|8|4|2]\n"
    "\n"
    "list    prints the title, the work settings and every phrase of a phrase file\n"
    "export  writes one phrase, or every phrase one after another each from a new bar,\n"
    "        as a Standard MIDI File\n"
    "keys    prints the keys SendKey would type for a phrase, one key per line\n"
    "quantise prints the note length in sixteenths of each interval between tap times in ms\n"
    "        (one a line, - for standard input), by the tempo's sixteenth (--quarter-ms / 4)\n"
    "        or by the shortest interval as the minimum note\n";

// A problem with the input: the message goes to stderr and the status is 2.
class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Messages the reading would show in a box go to stderr instead; questions are answered No.
class StreamDialogs : public UserDialogs {
  public:
    explicit StreamDialogs(std::ostream& err) : err_(err) {}
    void showMessage(const std::string& text) override { err_ << text << '\n'; }
    bool askYesNo(const std::string& text, Default) override {
        err_ << text << '\n';
        return false;
    }
    void showError(const std::string& text) override { err_ << text << '\n'; }

  private:
    std::ostream& err_;
};

struct Options {
    std::string command;
    std::string file;
    std::optional<std::string> phrase;
    std::optional<std::string> output;
    std::string startBar = "1";
};

Options parse(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                throw ToolError(arg + " needs a value");
            }
            return args[++i];
        };
        if (arg == "--phrase") {
            options.phrase = value();
        } else if (arg == "-o" || arg == "--output") {
            options.output = value();
        } else if (arg == "--start-bar") {
            options.startBar = value();
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw ToolError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        throw ToolError("expected a command and a phrase file");
    }
    options.command = positional[0];
    options.file = positional[1];
    return options;
}

// The work in a phrase file, read as the window reads a dropped file.
struct Work {
    explicit Work(std::ostream& err) : dialogs(err), ws(dialogs) {}
    StreamDialogs dialogs;
    Workspace ws;
};

void load(Work& work, const std::string& path) {
    const std::string text = readFileText(path);
    if (!startsPhraseFile(text)) {
        throw ToolError(path + ": not a phrase file (its first line is not #START)");
    }
    readPhraseFile(work.ws, text);
}

// A phrase by its name, else by its number from 1.
int findPhrase(const Workspace& ws, const std::string& nameOrNumber) {
    for (int i = 0; i < ws.phrases.size(); ++i) {
        if (ws.phrases.at(i).name == nameOrNumber) {
            return i;
        }
    }
    try {
        const int number = toInt(nameOrNumber);
        if (number >= 1 && number <= ws.phrases.size()) {
            return number - 1;
        }
    } catch (const ConversionError&) {
    }
    throw ToolError("no phrase named or numbered " + nameOrNumber);
}

// A phrase's melody and settings, as recalling it into the window would give them.
struct PhraseView {
    std::vector<MelodyRow> rows;
    FormValues form;
};

PhraseView viewOf(const Workspace& ws, int index, std::ostream& err) {
    StreamDialogs dialogs(err);
    Workspace scratch(dialogs);
    scratch.form = ws.form;
    applyPhraseLines(scratch, ws.phrases.at(index).lines);
    return {scratch.melody.rows(), scratch.form};
}

std::string itemText(int item) {
    return item >= 0 && item < static_cast<int>(kNoteValueItems.size())
               ? toText(item) + " (" + kNoteValueItems[static_cast<std::size_t>(item)] + ")"
               : toText(item);
}

void list(const Work& work, std::ostream& out, std::ostream& err) {
    const FormValues& form = work.ws.form;
    out << "title: " << form.title << '\n'
        << "tempo: " << form.tempo << '\n'
        << "quarter note (ms): " << form.quarterNoteMs << '\n'
        << "minimum resolution: " << itemText(form.minimumResolution) << '\n'
        << "minimum interval (ms): " << form.minimumInterval << '\n'
        << "resolution (ms): " << form.resolution << '\n'
        << "time signature: " << (form.timeSignature == 0 ? "3/4" : "4/4") << '\n';
    for (int i = 0; i < work.ws.phrases.size(); ++i) {
        const PhraseView phrase = viewOf(work.ws, i, err);
        int64_t total = 0;
        for (std::size_t r = 1; r < phrase.rows.size(); ++r) {
            total += toInt(phrase.rows[r][Field::Length]);
        }
        out << "phrase " << i + 1 << ": " << work.ws.phrases.at(i).name << '\n'
            << "  note rows: " << (phrase.rows.empty() ? 0 : phrase.rows.size() - 1) << '\n'
            << "  total length (sixteenths): " << total << '\n'
            << "  lead-in rest (sixteenths): " << leadInRest(phrase.form) << '\n'
            << "  accidentals: "
            << (phrase.form.accidentals == 0 ? "flats (b優先)" : "sharps (#優先)") << '\n';
    }
}

void exportMidi(const Work& work, const Options& options, std::ostream& out, std::ostream& err) {
    if (!options.output) {
        throw ToolError("export needs -o OUT.mid");
    }
    const FormValues& form = work.ws.form;
    SmfSong song;
    song.microsPerQuarter = microsPerQuarter(form.quarterNoteMs, form.tempo);
    song.beatsPerBar = form.timeSignature == 0 ? 3 : 4;
    std::vector<int> chosen;
    if (options.phrase) {
        chosen.push_back(findPhrase(work.ws, *options.phrase));
    } else {
        for (int i = 0; i < work.ws.phrases.size(); ++i) {
            chosen.push_back(i);
        }
    }
    if (chosen.empty()) {
        throw ToolError(options.file + ": the work has no phrase");
    }
    uint32_t start = 0;
    for (int index : chosen) {
        const PhraseView phrase = viewOf(work.ws, index, err);
        const int rest = leadInRest(phrase.form);
        const std::string& name = work.ws.phrases.at(index).name;
        try {
            song.tracks.push_back(trackFromMelody(encodeCp932(name), phrase.rows, rest, start));
            start = nextBarStart(melodyEndTick(phrase.rows, rest, start), song.beatsPerBar);
        } catch (const std::exception& e) {
            throw ToolError("phrase " + toText(index + 1) + " (" + name + "): " + e.what());
        }
    }
    const std::vector<uint8_t> bytes = writeStandardMidiFile(song);
    writeFileAtomically(
        *options.output,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    out << "wrote " << *options.output << " (" << chosen.size()
        << (chosen.size() == 1 ? " phrase)\n" : " phrases)\n");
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
            if (key >= '0' && key <= '9') {
                return std::string(1, static_cast<char>(key));
            }
            return "0x" + toText(key);
    }
}

void keys(const Work& work, const Options& options, std::ostream& out, std::ostream& err) {
    if (!options.phrase) {
        throw ToolError("keys needs --phrase NAME-OR-NUMBER");
    }
    const int index = findPhrase(work.ws, *options.phrase);
    const PhraseView phrase = viewOf(work.ws, index, err);
    MelodyList melody;
    melody.replaceAll(phrase.rows);
    for (int key : buildKeySequence(melody, options.startBar, leadInRest(phrase.form))) {
        out << keyName(key) << '\n';
    }
}

}  // namespace

int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "quantise") {
        return runQuantise({args.begin() + 1, args.end()}, std::cin, out, err);
    }
    try {
        const Options options = parse(args);
        if (options.command != "list" && options.command != "export" && options.command != "keys") {
            throw ToolError("unknown command " + options.command);
        }
        Work work(err);
        load(work, options.file);
        if (options.command == "list") {
            list(work, out, err);
        } else if (options.command == "export") {
            exportMidi(work, options, out, err);
        } else {
            keys(work, options, out, err);
        }
        return 0;
    } catch (const std::exception& e) {
        err << "kavrel-tool: " << e.what() << '\n';
        if (dynamic_cast<const ToolError*>(&e) && std::string(e.what()).find("expected") == 0) {
            err << kUsage;
        }
        return 2;
    }
}

}  // namespace kavrel
