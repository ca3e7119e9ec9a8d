#include "SongCommands.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "../editing/PitchNames.h"
#include "../model/DecimalText.h"
#include "../model/TextExcerpt.h"
#include "../pitch/LineRange.h"
#include "../pitch/ModelWindows.h"
#include "../pitch/NoteModel.h"
#include "../pitch/PitchBackend.h"
#include "../pitch/PitchCandidates.h"
#include "../pitch/SnapCurve.h"
#include "../pitch/SongModelInput.h"
#include "../song/SongBackend.h"
#include "../song/TapSnapping.h"
#include "TapFile.h"
#include "ToolCommands.h"

namespace kavrel {

namespace {

// Bad input or a song that cannot be heard: the message goes to stderr and the status is 2.
class SongCommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SongArguments {
    std::string song;
    std::string taps;
    // The window's "音域" as it starts.
    NoteRange range{PitchCandidateOptions{}.lowestNote, PitchCandidateOptions{}.highestNote};
};

// "E2-C6" or "40-84": the ends as the "音域" boxes take them. A name may hold a minus itself
// ("C-1"), so every minus is tried as the one between the ends.
NoteRange rangeOf(const std::string& text) {
    for (std::size_t dash = text.find('-', 1); dash != std::string::npos;
         dash = text.find('-', dash + 1)) {
        const auto lowest = noteNumberOf(std::string_view(text).substr(0, dash));
        const auto highest = noteNumberOf(std::string_view(text).substr(dash + 1));
        if (lowest && highest) {
            if (*lowest > *highest) {
                throw SongCommandError("--range の下限が上限より高い音です: " + excerpt(text));
            }
            return {*lowest, *highest};
        }
    }
    throw SongCommandError(
        "--range は 下限-上限 の音名か MIDI ノート番号で指定してください"
        "(例 E2-C6、40-84): " +
        excerpt(text));
}

SongArguments parseArguments(const std::vector<std::string>& args) {
    SongArguments parsed;
    std::vector<std::string> positional;
    std::optional<std::string> taps;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--taps") {
            if (i + 1 >= args.size()) {
                throw SongCommandError("--taps の値がありません");
            }
            taps = args[++i];
        } else if (arg.starts_with("--taps=")) {
            taps = arg.substr(7);
        } else if (arg == "--range") {
            if (i + 1 >= args.size()) {
                throw SongCommandError("--range の値がありません");
            }
            parsed.range = rangeOf(args[++i]);
        } else if (arg.starts_with("--range=")) {
            parsed.range = rangeOf(arg.substr(8));
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw SongCommandError("不明なオプションです: " + excerpt(arg));
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) {
        throw SongCommandError("曲のファイルを1つ指定してください");
    }
    if (!taps) {
        throw SongCommandError("--taps でタップ時刻のファイルを指定してください(標準入力は -)");
    }
    parsed.song = positional[0];
    parsed.taps = *taps;
    return parsed;
}

// The taps as the song commands take them: ms of song time.
std::vector<double> songTimesOf(const std::vector<TapTime>& taps) {
    std::vector<double> times;
    times.reserve(taps.size());
    for (const TapTime& tap : taps) {
        times.push_back(tap.ms);
    }
    return times;
}

// A tap after the song's end has nothing to hear or snap to: most likely the taps were made
// against another song, or are the tick counts of a melody not tapped against one.
void refuseTapsBeyondTheEnd(const Song& song, const std::vector<TapTime>& taps) {
    const double songMs = static_cast<double>(song.totalFrames()) * 1000.0 / song.sampleRate();
    std::size_t beyond = 0;
    const TapTime* first = nullptr;
    for (const TapTime& tap : taps) {
        if (tap.ms > songMs) {
            first = first ? first : &tap;
            ++beyond;
        }
    }
    if (first) {
        throw SongCommandError(
            "タップ時刻が曲の長さ " + toText(static_cast<int64_t>(songMs)) +
            " ms を超えています: " + toText(first->line) + "行目の " + toText(first->ms) +
            (beyond > 1 ? " ほか" + toText(static_cast<int64_t>(beyond - 1)) + "個" : ""));
    }
}

// The song at `path` decoded to its end; one cut short is said on `err` and used as far as it
// goes, as the window plays it.
std::shared_ptr<const Song> decodedSong(const char* name, const std::string& path,
                                        SongBackend* songs, std::ostream& err) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        throw SongCommandError("曲のファイルがありません: " + path);
    }
    if (!songs) {
        throw SongCommandError("この環境では曲を開けません");
    }
    const std::unique_ptr<SongDecoding> decoding = songs->open(path, SongLimits{});
    decoding->wait();
    std::shared_ptr<const Song> song = decoding->song();
    if (decoding->state() != SongDecoding::State::Done || !song) {
        const std::string why = decoding->failure();
        throw SongCommandError(why.empty() ? "曲を読めません: " + path : why);
    }
    if (const std::string notice = decoding->notice(); !notice.empty()) {
        err << "kavrel-tool " << name << ": " << notice << '\n';
    }
    return song;
}

// Runs `command` with the song and the taps of `args`, turning every failure into a message.
template <typename Command>
int runSongCommand(const char* name, const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err, SongBackend* songs,
                   std::size_t minimumTaps, const char* tooFewTaps, Command command) {
    try {
        const SongArguments parsed = parseArguments(args);
        const std::vector<TapTime> taps = readTapTimes(parsed.taps, in, TapClock::SongTime);
        if (taps.size() < minimumTaps) {
            throw SongCommandError(tooFewTaps);
        }
        const std::shared_ptr<const Song> song = decodedSong(name, parsed.song, songs, err);
        refuseTapsBeyondTheEnd(*song, taps);
        command(*song, songTimesOf(taps), parsed.range);
        if (!out.flush()) {
            err << "kavrel-tool " << name << ": 標準出力に書き込めません\n";
            return kToolWriteFailed;
        }
        return kToolDone;
    } catch (const std::exception& e) {
        err << "kavrel-tool " << name << ": " << e.what() << '\n';
        return kToolBadInput;
    }
}

std::string twoDecimals(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The note model's activations of the whole of `song`, or the message saying why it could not
// hear it.
NoteModelRun heardThroughModel(const Song& song, PitchBackend* pitch) {
    NoteModelRun run;
    if (!pitch) {
        run.error = "この環境では音の高さを聴き取れません";
        return run;
    }
    const NoteModelLoad load = pitch->noteModel();
    const std::shared_ptr<Resampler> resampler = pitch->resampler();
    if (!load.model || !resampler) {
        run.error = "音の高さを聴き取るモデルを読み込めません: " + load.error;
        return run;
    }
    run = activationsOf(*load.model, modelInputOf(song, *resampler));
    if (!run.ok()) {
        run.error = "音の高さを聴き取れませんでした: " + run.error;
    }
    return run;
}

std::optional<OnsetCurve> mixOnsetsOf(const Song& song, SongBackend& songs) {
    const std::shared_ptr<OnsetDetection> detection = songs.onsetDetection();
    OnsetProgress progress;
    return detection ? detection->detect(song, progress) : std::nullopt;
}

}  // namespace

int runPitches(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, const SongToolBackends& backends) {
    return runSongCommand(
        "pitches", args, in, out, err, backends.songs, 2,
        "音符の始まりと最後の音符の終わりに、タップ時刻が2つ以上必要です",
        [&](const Song& song, const std::vector<double>& taps, NoteRange range) {
            const NoteModelRun run = heardThroughModel(song, backends.pitch);
            if (!run.ok()) {
                throw SongCommandError(run.error);
            }
            PitchCandidateOptions options;
            options.lowestNote = range.lowest;
            options.highestNote = range.highest;
            for (const NoteCandidates& note : pitchCandidates(run.activations, taps, options)) {
                for (std::size_t i = 0; i < note.notes.size(); ++i) {
                    out << (i > 0 ? " " : "") << note.notes[i];
                }
                out << '\t' << twoDecimals(note.confidence) << '\n';
            }
        });
}

int runSnap(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const SongToolBackends& backends) {
    return runSongCommand(
        "snap", args, in, out, err, backends.songs, 1, "タップ時刻がありません",
        [&](const Song& song, const std::vector<double>& taps, NoteRange range) {
            // The melody's starts as the note model hears them, else (no pitch module, no
            // weights, too short a song) the whole mix's onsets.
            const NoteModelRun run = heardThroughModel(song, backends.pitch);
            MelodyOnsetOptions melody;
            melody.lowestNote = range.lowest;
            melody.highestNote = range.highest;
            std::optional<SnapCurve> chosen =
                run.ok() ? snapCurveOf(&run.activations, nullptr, taps, melody, &song)
                         : std::nullopt;
            std::optional<OnsetCurve> mixOnsets;
            if (!chosen) {
                mixOnsets = mixOnsetsOf(song, *backends.songs);
                chosen = snapCurveOf(nullptr, mixOnsets ? &*mixOnsets : nullptr, taps, {}, &song);
            }
            if (!chosen) {
                throw SongCommandError("曲の発音の位置を調べられません");
            }
            for (const double tap : chosen->snap(taps)) {
                out << std::llround(tap) << '\n';
            }
        });
}

}  // namespace kavrel
