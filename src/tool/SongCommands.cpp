#include "SongCommands.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "../model/DecimalText.h"
#include "../model/TextExcerpt.h"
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
};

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

std::shared_ptr<const Song> decodedSong(const std::string& path, SongBackend* songs) {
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
        const std::shared_ptr<const Song> song = decodedSong(parsed.song, songs);
        refuseTapsBeyondTheEnd(*song, taps);
        command(*song, songTimesOf(taps));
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
        [&](const Song& song, const std::vector<double>& taps) {
            const NoteModelRun run = heardThroughModel(song, backends.pitch);
            if (!run.ok()) {
                throw SongCommandError(run.error);
            }
            for (const NoteCandidates& note : pitchCandidates(run.activations, taps)) {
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
        [&](const Song& song, const std::vector<double>& taps) {
            // The melody's starts as the note model hears them, else (no pitch module, no
            // weights, too short a song) the whole mix's onsets.
            const NoteModelRun run = heardThroughModel(song, backends.pitch);
            std::optional<SnapCurve> chosen =
                run.ok() ? snapCurveOf(&run.activations, nullptr, taps, {}, &song) : std::nullopt;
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
