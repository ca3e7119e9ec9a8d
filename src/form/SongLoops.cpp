/*
 * Keeps a numbered set of A–B loops for one song at a time and moves them between the session, the
 * settings and the status bar. The public methods call of() first, which swaps the set when the
 * session's path has changed; without that they would read or write the loops of the song before.
 * Changes go through save(), which writes the whole set under the path remembered by of().
 */
#include "SongLoops.h"

#include <algorithm>

#include "../song/SongTimeText.h"

namespace kavrel {

namespace {

// Without a song the status bar says so; true when there is one.
bool songThere(Workspace& ws, const SongSession& song) {
    if (!song.loaded()) {
        ws.view.status.notice = "先に曲を開いてください";
    }
    return song.loaded();
}

}  // namespace

std::string loopMarkerText(int number, const LoopMarker& marker, int sampleRate) {
    std::string text = "ループ" + std::to_string(number);
    if (!marker.name.empty()) {
        text += "「" + marker.name + "」";
    }
    return text + " " + songFrameTimeText(marker.a, sampleRate) + "–" +
           songFrameTimeText(marker.b, sampleRate);
}

// The path works as the cache key: settings are read only when it changes. Closing the song makes
// the path empty, which empties the set too. The returned reference shows another song's loops
// after a later call with another path.
const LoopMarkers& SongLoops::of(const SongSession& song, SettingsStore* settings) {
    if (song.path() != path_) {
        path_ = song.path();
        markers_ = {};
        if (settings && !path_.empty()) {
            markers_ = parseLoopMarkers(loadSongLoops(*settings, path_));
        }
    }
    return markers_;
}

void SongLoops::save(SettingsStore* settings) const {
    if (settings && !path_.empty()) {
        saveSongLoops(*settings, path_, loopMarkersText(markers_));
    }
}

void SongLoops::store(Workspace& ws, SongSession& song, SettingsStore* settings) {
    of(song, settings);
    if (!songThere(ws, song)) {
        return;
    }
    std::string& notice = ws.view.status.notice;
    const auto a = song.loopA();
    const auto b = song.loopB();
    // Equal points would make a loop of no length, so they count as not yet decided.
    if (!a || !b || *a == *b) {
        notice = "先に A と B を決めてください";
        return;
    }
    const std::optional<int> number = freeLoopNumber(markers_);
    if (!number) {
        notice = "ループは9個までです";
        return;
    }
    // Loop numbers start at 1 and the slots at 0: loop 3 is markers_[2].
    auto& marker = markers_[static_cast<std::size_t>(*number - 1)];
    // Stored in ascending order: points 900 and 300 become A 300 and B 900.
    marker = LoopMarker{{}, std::min(*a, *b), std::max(*a, *b)};
    save(settings);
    notice = loopMarkerText(*number, *marker, song.song()->sampleRate()) + " を保存しました";
}

void SongLoops::choose(Workspace& ws, SongSession& song, SettingsStore* settings, int number) {
    of(song, settings);
    if (!songThere(ws, song) || number < 1 || number > kLoopMarkerCount) {
        return;
    }
    const auto& marker = markers_[static_cast<std::size_t>(number - 1)];
    if (!marker) {
        ws.view.status.notice =
            "ループ" + std::to_string(number) + "はまだありません（Ctrl+0 で保存）";
        return;
    }
    song.loopBetween(marker->a, marker->b);
    ws.view.status.notice = loopMarkerText(number, *marker, song.song()->sampleRate());
}

void SongLoops::rename(SongSession& song, SettingsStore* settings, int number,
                       const std::string& name) {
    of(song, settings);
    if (number < 1 || number > kLoopMarkerCount) {
        return;
    }
    // No notice is given for an empty slot: nothing is renamed and nothing is written.
    auto& marker = markers_[static_cast<std::size_t>(number - 1)];
    if (!marker) {
        return;
    }
    // The test is on what loopName leaves, not on the text passed in. Removing a loop empties its
    // slot only, so the other loops keep their numbers.
    const std::string kept = loopName(name);
    if (kept.empty()) {
        marker.reset();
    } else {
        marker->name = kept;
    }
    save(settings);
}

}  // namespace kavrel
