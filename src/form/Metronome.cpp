/*
 * Reads the tapped quarter note from the settings and the beat from the caller, and hands both to
 * the SongSession, which holds whether the metronome is on.
 */
#include "Metronome.h"

#include <string>

#include "../model/DecimalText.h"

namespace kavrel {

namespace {

// The quarter note last tapped, in ms; nothing before a tempo was tapped.
std::optional<double> tappedQuarterMs(const Workspace& ws) {
    // The setting is text, so text that is no number, zero and negative values all count as no
    // tempo tapped.
    try {
        const int ms = toInt(ws.work.settings.quarterNoteMs);
        return ms > 0 ? std::optional<double>(ms) : std::nullopt;
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

}  // namespace

void toggleMetronome(Workspace& ws, SongSession& song, std::optional<double> beatMs) {
    std::string& notice = ws.view.status.notice;
    if (song.metronomeOn()) {
        song.stopMetronome();
        notice = "メトロノーム オフ";
        return;
    }
    if (!song.loaded()) {
        notice = "先に曲を開いてください";
        return;
    }
    const std::optional<double> quarterMs = tappedQuarterMs(ws);
    if (!quarterMs) {
        notice = "先にテンポをタップしてください";
        return;
    }
    // Frames become milliseconds in floating point, so 66150 frames at 44100 Hz give 1500 ms. The
    // division needs the song's sample rate, which is why the loaded check comes first.
    const double heardMs =
        static_cast<double>(song.position()) * 1000.0 / song.song()->sampleRate();
    song.startMetronome(*quarterMs, beatMs.value_or(heardMs));
    notice = "メトロノーム ♩=" + ws.work.settings.tempo;
}

void metronomeFollowsTap(const Workspace& ws, SongSession& song, double beatMs) {
    if (!song.metronomeOn()) {
        return;
    }
    if (const std::optional<double> quarterMs = tappedQuarterMs(ws)) {
        song.startMetronome(*quarterMs, beatMs);
    }
}

}  // namespace kavrel
