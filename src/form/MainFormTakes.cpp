// The takes of MainForm: melody taps heard while the song plays.
#include <algorithm>
#include <cmath>

#include "../editing/BarRoll.h"
#include "../model/DecimalText.h"
#include "MainForm.h"
#include "Resets.h"

namespace kavrel {

void MainForm::takeTap(const SongTap& heard, const TapPass& pass) {
    if (ws_.view.page == kSendMidiPage) {
        ws_.markChanged();
        return;
    }
    // A take goes on only while the melody is as it left it: whatever changed it since started
    // from the melody as it is now.
    if (take_ && (!(take_->pass == pass) || ws_.melody.rows() != take_->made)) {
        take_.reset();
    }
    if (take_ && heard.ms <= take_->take.taps.back()) {
        return;  // heard at the same moment as the tap before: no note between them
    }
    if (take_) {
        joinStep_ = take_->step;
    } else {
        OpenTake open;
        open.pass = pass;
        open.take.goesOn = keyEndedTakePass_ == pass;
        open.stepsBefore = ws_.stepCounter;
        // Tempo taps, a melody entered by key or tapped against another song go.
        if (tappedAgainstSong() && !ws_.melody.holdsTempoTaps()) {
            open.before = MarkedMelody{ws_.melody.rows(), ws_.list.marks, ws_.guesses};
            open.sameTapMs = sameTapMs(open.before.rows,
                                       tappedSixteenthMs(open.before.rows, ws_.phrase.minimumNote,
                                                         ws_.work.settings.minimumResolution));
        }
        take_ = std::move(open);
    }
    take_->take.taps.push_back(heard.ms);
    applyTake();
}

void MainForm::applyTake() {
    OpenTake& open = *take_;
    Take take = open.take;
    const bool analysedBefore = analysedSixteenthMs(open.before.rows).has_value();
    if (analysedBefore && ws_.view.snapToOnsets) {
        // The stretch is analysed as the melody was: its taps go to the song's note starts.
        const std::vector<double> snapped =
            snappedToSong(std::vector<double>(take.taps.begin(), take.taps.end()));
        std::vector<std::uint32_t> rounded;
        for (const double ms : snapped) {
            const auto tap = static_cast<std::uint32_t>(std::llround(std::max(ms, 0.0)));
            if (!rounded.empty() && tap <= rounded.back()) {
                rounded.clear();
                break;
            }
            rounded.push_back(tap);
        }
        if (rounded.size() == take.taps.size()) {
            take.taps = std::move(rounded);
        }
    }
    std::optional<MarkedMelody> punched = punchIn(open.before, take, open.sameTapMs);
    if (punched) {
        ws_.list.marks = punched->marks;
    }
    MarkedMelody made = punched ? std::move(*punched) : melodyOfTake(take);
    ws_.melody.replaceAll(std::move(made.rows));
    ws_.guesses = std::move(made.guesses);
    ws_.stepCounter = open.stepsBefore + static_cast<std::uint32_t>(take.taps.size());
    ws_.showStep();
    ws_.markChanged();
    songCapture_ = SongCapture{song_.song(), fieldUInt32(ws_.melody, 0, Field::Timing)};
    ws_.view.selectedRow = std::min(ws_.view.selectedRow, ws_.melody.lastRow());
    const std::string lastTap = toSignedText(take.taps.back());
    for (int row = 0; row < ws_.melody.size(); ++row) {
        if (ws_.melody.field(row, Field::Timing) == lastTap) {
            ws_.view.scrollToRow = row;
        }
    }
    if (punched && analysedBefore) {
        rebuildBarRoll(ws_.melody, ws_.phrase, ws_.view.barRoll, ws_.dialogs);
        suggestFromSong();
    } else {
        clearBarRollSteps(ws_.view);
    }
    open.made = ws_.melody.rows();
}

void MainForm::followTake() {
    if (!take_) {
        return;
    }
    const std::optional<SongTap> heard = song_.heardNow();
    if (!heard) {
        endTake(false);  // paused or played to its end: the take ends at its last tap
    } else if (!(take_->pass == TapPass{song_.song(), heard->pass})) {
        // The user's own jumps end the take before they move the song: this is the loop's.
        endTake(true);
    }
}

}  // namespace kavrel
