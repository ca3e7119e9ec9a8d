/*
 * Turns a list of tap times into note lengths in sixteenths. runQuantise() parses the arguments,
 * reads the taps, takes the differences between neighbours and hands them with the settings to
 * quantise(). Problems on the way are thrown, so that its one catch block can write the message
 * and return 2.
 */
#include "QuantiseCommand.h"

#include <optional>
#include <stdexcept>

#include "../analysis/Quantisation.h"
#include "../model/DecimalText.h"
#include "../model/TextExcerpt.h"
#include "TapFile.h"

namespace kavrel {

namespace {

class QuantiseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct QuantiseOptions {
    std::string taps;
    QuantiseSettings settings;
    bool quarterGiven = false;
};

// The note value an option names by its fraction: 16 is a sixteenth, 2 a half.
NoteValue minimumNoteOf(const std::string& value) {
    // The position in this array is the item number given to noteValueAt(), so the order here must
    // match the order of the note values there.
    const char* const values[kNoteValueCount] = {"16", "8", "4", "2"};
    for (int item = 0; item < kNoteValueCount; ++item) {
        if (value == values[item]) {
            return *noteValueAt(item);
        }
    }
    throw QuantiseError("--minimum-note には 16、8、4、2 のいずれかを指定してください");
}

QuantiseOptions parseOptions(const std::vector<std::string>& args) {
    QuantiseOptions options;
    // Set before the loop, so that a command line without --by uses the tempo's sixteenth as its
    // unit.
    options.settings.rule = UnitRule::Tempo;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again. The value is taken as it stands, even when it starts with a minus.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                throw QuantiseError(arg + " の値がありません");
            }
            return args[++i];
        };
        if (arg == "--quarter-ms") {
            const std::string text = value();
            std::optional<int32_t> quarter;
            try {
                // A text that is not a number leaves quarter empty, and so meets the same message
                // below as a number that tempoSixteenth() has no result for.
                quarter = toInt(text);
            } catch (const ConversionError&) {
            }
            if (!quarter || !tempoSixteenth(*quarter)) {
                throw QuantiseError(
                    "--quarter-ms には4分音符の長さを4以上の整数(ms)で指定してください: " +
                    excerpt(text));
            }
            options.settings.quarterNoteMs = *quarter;
            options.quarterGiven = true;
        } else if (arg == "--by") {
            const std::string rule = value();
            if (rule != "tempo" && rule != "shortest") {
                throw QuantiseError("--by には tempo か shortest を指定してください");
            }
            options.settings.rule = rule == "tempo" ? UnitRule::Tempo : UnitRule::Shortest;
        } else if (arg == "--minimum-note") {
            // The size test lets a lone "-" through to the positional arguments, where it means
            // standard input.
            options.settings.minimumNote = minimumNoteOf(value());
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw QuantiseError("不明なオプションです: " + excerpt(arg));
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) {
        throw QuantiseError("タップ時刻のファイルを1つ指定してください(標準入力は -)");
    }
    // Checked by a flag and not by the value in settings, because the option has no default here
    // and must be given.
    if (!options.quarterGiven) {
        throw QuantiseError("--quarter-ms で4分音符の長さ(ms)を指定してください");
    }
    options.taps = positional[0];
    return options;
}

// The intervals between the taps, in 32-bit wrap-around arithmetic as the list computes them.
std::vector<uint32_t> intervalsOf(const std::vector<TapTime>& taps) {
    std::vector<uint32_t> intervals;
    for (std::size_t i = 1; i < taps.size(); ++i) {
        // Unsigned subtraction stays right across the wrap: a tap at -6 is held as 4294967290, and
        // the next at 5 gives 5 - 4294967290 = 11 ms.
        intervals.push_back(taps[i].ms - taps[i - 1].ms);
    }
    return intervals;
}

}  // namespace

int runQuantise(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
    try {
        const QuantiseOptions options = parseOptions(args);
        const std::vector<TapTime> taps = readTapTimes(options.taps, in, TapClock::TickCount);
        // One interval needs two taps; n taps give n - 1 lengths.
        if (taps.size() < 2) {
            throw QuantiseError("タップ時刻が2つ以上必要です");
        }
        const Quantisation result = quantise(intervalsOf(taps), options.settings);
        // A refusal brings its own message, while an empty result without one is reported as taps
        // at the same time. Both are tested before the first line is printed, so a refused input
        // leaves `out` empty.
        if (!result.refusal.empty()) {
            throw QuantiseError(result.refusal);
        }
        if (result.notes.empty()) {
            throw QuantiseError("同じ時刻のタップがあるため、音符長を決められません");
        }
        for (const NoteLength& note : result.notes) {
            out << note.sixteenths << '\n';
        }
        return 0;
    } catch (const std::exception& e) {
        err << "kavrel-tool quantise: " << e.what() << '\n';
        return 2;
    }
}

}  // namespace kavrel
