#include "PunchIn.h"

#include <algorithm>
#include <cmath>

#include "../analysis/Quantisation.h"
#include "../model/DecimalText.h"
#include "PitchNames.h"

namespace kavrel {

namespace {

// The rows' tap times, rising; nothing when one is no number or they do not rise (rows
// entered by key have none).
std::optional<std::vector<std::int64_t>> songTimesOf(const std::vector<MelodyRow>& rows) {
    std::vector<std::int64_t> times;
    for (const MelodyRow& row : rows) {
        try {
            const std::int64_t ms = toUInt32(row[Field::Timing]);
            if (!times.empty() && ms <= times.back()) {
                return std::nullopt;
            }
            times.push_back(ms);
        } catch (const ConversionError&) {
            return std::nullopt;
        }
    }
    return times;
}

bool analysed(const std::vector<MelodyRow>& rows) {
    return rows.size() > 1 && !rows[1][Field::NoteNumber].empty();
}

// Builds the punched-in melody row by row, carrying marks and guesses along.
class Splice {
  public:
    Splice(const MarkedMelody& from, std::optional<std::uint32_t> sixteenthMs)
        : from_(from), sixteenthMs_(sixteenthMs) {}

    // Old row `index` as it was.
    void keep(int index) {
        const MelodyRow& row = from_.rows[static_cast<std::size_t>(index)];
        add(row, index, guessOf(row[Field::Timing]));
    }
    // Old row `index`'s note, now ending at `ms` after a tap `interval` before; it is measured
    // again unless it kept its ends.
    void retime(int index, std::int64_t ms, std::int64_t interval, bool keepsLength) {
        MelodyRow row = from_.rows[static_cast<std::size_t>(index)];
        std::optional<PitchGuess> guess = guessOf(row[Field::Timing]);
        setTiming(row, ms, interval);
        if (index > 0) {
            measure(row, keepsLength);
        }
        if (guess) {
            guess->tapMs = static_cast<std::uint32_t>(ms);
        }
        add(std::move(row), index, guess);
    }
    // A note of the take ending at `ms`.
    void addNew(std::int64_t ms, std::int64_t interval) {
        MelodyRow row;
        setTiming(row, ms, interval);
        std::optional<PitchGuess> guess;
        if (sixteenthMs_) {
            measure(row, false);
            setDefaultPitch(row);
            guess = PitchGuess{};
            guess->tapMs = static_cast<std::uint32_t>(ms);
            guess->noteNumber = row[Field::NoteNumber];
        }
        add(std::move(row), -1, guess);
    }

    MarkedMelody take() { return std::move(made_); }

  private:
    static void setTiming(MelodyRow& row, std::int64_t ms, std::int64_t interval) {
        row[Field::Timing] = toSignedText(static_cast<std::uint32_t>(ms));
        row[Field::Interval] = interval < 0 ? "" : toText(interval);
    }
    // The correction always follows the interval, so that the sixteenth reads back the same;
    // a length the user may have set stays unless the note changed.
    void measure(MelodyRow& row, bool keepsLength) const {
        if (!sixteenthMs_) {
            return;
        }
        const NoteLength length =
            noteLength(toUInt32(row[Field::Interval]), std::max<std::uint32_t>(*sixteenthMs_, 1));
        row[Field::Correction] = toText(length.correction);
        if (!keepsLength) {
            row[Field::Length] = toText(std::max<std::uint32_t>(length.sixteenths, 1));
        }
    }
    std::optional<PitchGuess> guessOf(const std::string& timing) const {
        for (const PitchGuess& guess : from_.guesses.rows) {
            if (toSignedText(guess.tapMs) == timing) {
                return guess;
            }
        }
        return std::nullopt;
    }
    void add(MelodyRow row, int oldIndex, const std::optional<PitchGuess>& guess) {
        const int index = static_cast<int>(made_.rows.size());
        made_.marks.set(index, from_.marks.isMarked(oldIndex));
        // Only note rows have guesses.
        if (guess && index > 0) {
            made_.guesses.rows.push_back(*guess);
        }
        made_.rows.push_back(std::move(row));
    }

    const MarkedMelody& from_;
    const std::optional<std::uint32_t> sixteenthMs_;
    MarkedMelody made_;
};

// The take's taps and its end at B, in order.
std::vector<std::int64_t> tapsOf(const Take& take) {
    std::vector<std::int64_t> taps(take.taps.begin(), take.taps.end());
    if (take.ranToB && *take.ranToB > take.taps.back()) {
        taps.push_back(*take.ranToB);
    }
    return taps;
}

}  // namespace

std::optional<std::uint32_t> analysedSixteenthMs(const std::vector<MelodyRow>& rows) {
    if (!analysed(rows)) {
        return std::nullopt;
    }
    // The corrections are each interval in truncated hundredths of the sixteenth: their sum
    // against the intervals' gives it back to well within a ms.
    std::int64_t ms = 0;
    std::int64_t hundredths = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        try {
            const std::int64_t correction = toUInt32(rows[k][Field::Correction]);
            const std::int64_t interval = toUInt32(rows[k][Field::Interval]);
            ms += interval;
            hundredths += correction;
        } catch (const ConversionError&) {
            continue;  // a row entered or edited by key has no measure
        }
    }
    if (hundredths <= 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(
        std::llround(100.0 * static_cast<double>(ms) / static_cast<double>(hundredths)));
}

MarkedMelody melodyOfTake(const Take& take) {
    const MarkedMelody none;
    Splice splice(none, std::nullopt);
    const std::vector<std::int64_t> taps = tapsOf(take);
    for (std::size_t k = 0; k < taps.size(); ++k) {
        splice.addNew(taps[k], k == 0 ? -1 : taps[k] - taps[k - 1]);
    }
    return splice.take();
}

std::optional<std::uint32_t> tappedSixteenthMs(const std::vector<MelodyRow>& rows,
                                               std::optional<NoteValue> minimumNote,
                                               std::optional<NoteValue> minimumResolution) {
    std::optional<std::uint32_t> shortest;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        try {
            const std::uint32_t interval = toUInt32(rows[k][Field::Interval]);
            shortest = std::min(shortest.value_or(interval), interval);
        } catch (const ConversionError&) {
            continue;  // a tempo run's first tap has none
        }
    }
    return shortest ? sixteenthLength(*shortest, minimumNote, minimumResolution) : std::nullopt;
}

std::uint32_t sameTapMs(const std::vector<MelodyRow>& rows,
                        std::optional<std::uint32_t> tappedSixteenth, double share) {
    const std::optional<std::uint32_t> sixteenth = analysedSixteenthMs(rows);
    const std::uint32_t unit = sixteenth ? *sixteenth : tappedSixteenth.value_or(0);
    return static_cast<std::uint32_t>(std::llround(share * unit));
}

std::optional<MarkedMelody> punchIn(const MarkedMelody& melody, const Take& take,
                                    std::uint32_t sameTapMs) {
    const auto times = songTimesOf(melody.rows);
    if (take.empty() || !times || times->empty()) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> sixteenthMs = analysedSixteenthMs(melody.rows);
    const std::int64_t near = sameTapMs;
    std::vector<std::int64_t> taps = tapsOf(take);
    const std::vector<std::int64_t>& t = *times;
    if (take.ranToB && taps.size() > take.taps.size()) {
        // B is only where the user set it: a note start of the melody near it, after the take's
        // taps, is where the last note really ends.
        const std::int64_t b = taps.back();
        std::optional<std::int64_t> heard;
        for (const std::int64_t ms : t) {
            if (std::abs(ms - b) <= near && ms > taps[taps.size() - 2] + near &&
                (!heard || std::abs(ms - b) < std::abs(*heard - b))) {
                heard = ms;
            }
        }
        taps.back() = heard.value_or(b);
    }
    const std::int64_t start = taps.front();
    const std::int64_t end = taps.back();
    const int n = static_cast<int>(t.size());
    if (take.goesOn && start > t.back() + near) {
        // The melody goes on: its last note ends where the take begins.
        Splice splice(melody, sixteenthMs);
        for (int k = 0; k < n; ++k) {
            splice.keep(k);
        }
        for (std::size_t k = 0; k < taps.size(); ++k) {
            splice.addNew(taps[k], taps[k] - (k == 0 ? t.back() : taps[k - 1]));
        }
        return splice.take();
    }
    if (end < t.front() - near || start > t.back() + near) {
        return std::nullopt;
    }
    // [firstIn, firstAfter) are the melody's taps the take replaces.
    int firstIn = 0;
    while (firstIn < n && t[firstIn] < start - near) {
        ++firstIn;
    }
    int firstAfter = firstIn;
    while (firstAfter < n && t[firstAfter] <= end + near) {
        ++firstAfter;
    }

    Splice splice(melody, sixteenthMs);
    for (int k = 0; k < firstIn; ++k) {
        splice.keep(k);
    }
    if (firstIn == 0) {
        splice.retime(0, start, -1, true);
    } else {
        // The note sounding when the take begins ends there.
        splice.retime(firstIn, start, start - t[firstIn - 1], t[firstIn] <= start + near);
    }
    for (std::size_t k = 1; k < taps.size(); ++k) {
        splice.addNew(taps[k], taps[k] - taps[k - 1]);
    }
    if (firstAfter < n) {
        // The note sounding when the take ends starts there.
        const bool keepsStart = t[firstAfter - 1] >= end - near;
        splice.retime(firstAfter, t[firstAfter], t[firstAfter] - end, keepsStart);
        for (int k = firstAfter + 1; k < n; ++k) {
            splice.keep(k);
        }
    }
    return splice.take();
}

}  // namespace kavrel
