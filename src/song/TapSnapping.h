#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "song/OnsetCurve.h"

namespace kavrel {

struct SnapOptions {
    // A tap looks these shares of the way back to the tap before and forward to the next one,
    // and no further than the reach each way: together under one, so that no two taps can
    // reach the same onset or pass each other. People tap late more often and by more than
    // early (up to about 150 ms late, 80 ms early), so a tap looks further back for the note it
    // meant than forward.
    double backShare = 0.55;
    double forwardShare = 0.35;
    double reachBackMs = 150;
    double reachForwardMs = 80;
    // A peak counts only this many times above the curve's mean around the tap: inside a held
    // note the curve merely ripples, and a tap there is better left where the user put it.
    double minimumContrast = 1.2;
    // A tap this close to a clear onset is on a note start already: it goes to that onset (it
    // hardly moves) however much stronger another is further off. Not to a swell on a note
    // already sounding (one that does not rise from under half its top) with a higher start
    // before it: the tap is late, and the swell is that note's body.
    double onOnsetMs = 15;
    double contextMs = 400;
    // One note's attack: the curve's lesser bumps this close to a higher one are part of it.
    double attackMs = 25;
    // How far up its attack, from the trough before it to its top, an onset is placed: a note
    // is heard from where its attack rises (half way on the mix's own curve, whose top depends
    // on how long the attack takes); a curve that peaks where a note starts places it at 1.
    double riseShare = 0.5;
    // Instead, half way between where the attack rises through half its height and where it
    // falls back through that level (or stops falling): a broad, lopsided attack's highest
    // point wanders from note to note more than its middle does.
    bool middleOfAttack = false;
    // How much less a peak at the edge of the reach counts than one under the tap.
    double edgePenalty = 0.5;
};

// Each tap (ms of song time, in the order tapped) moved to the strongest clear onset near it,
// closer onsets counting more; taps out of order or without a clear onset stay.
std::vector<double> snapTaps(const std::vector<double>& taps, const OnsetCurve& curve,
                             const SnapOptions& options = {});

// The curve tap `tap` snaps to, from `fromMs` to `toMs` of song time at least.
using CurveNearTap = std::function<OnsetCurve(std::size_t tap, double fromMs, double toMs)>;

// The stretches of one curve for the whole song, which must outlive them.
CurveNearTap stretchesOf(const OnsetCurve& curve);

// The same, each tap to a curve of its own: a melody's note to the starts of its own pitch;
// where that has no clear onset within reach, to `otherwise`'s (when given).
std::vector<double> snapTaps(const std::vector<double>& taps, const CurveNearTap& curveNear,
                             const SnapOptions& options = {}, const CurveNearTap& otherwise = {});

}  // namespace kavrel
