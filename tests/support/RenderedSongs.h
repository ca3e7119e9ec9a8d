#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "output/ShortMessage.h"
#include "platform/FluidSynthEngine.h"
#include "platform/SoundFont.h"
#include "song/Song.h"

namespace kavrel::testing {

// One note of a rendered song, on a MIDI channel from 0 (9: drums).
struct SongNote {
    double startMs = 0;
    double lengthMs = 0;
    std::uint8_t channel = 0;
    std::uint8_t note = 60;
    std::uint8_t velocity = 100;
};

// The General MIDI program of each channel that plays.
struct ChannelProgram {
    std::uint8_t channel = 0;
    std::uint8_t program = 0;
};

// `notes` played by the built-in synthesizer into a song of `totalMs`, each message at its
// own frame, after `setup` (channel volumes and the like).
inline std::shared_ptr<Song> renderSong(const std::vector<SongNote>& notes,
                                        const std::vector<ChannelProgram>& programs, double totalMs,
                                        const std::vector<ShortMessage>& setup = {}) {
    FluidSynthEngine synth(findGeneralMidiSoundFont());
    if (synth.load()) {
        throw std::runtime_error("no soundfont");
    }
    constexpr int kRate = static_cast<int>(FluidSynthEngine::kSampleRate);
    for (const ChannelProgram& p : programs) {
        synth.send({static_cast<std::uint8_t>(0xC0 | p.channel), p.program, 0});
    }
    for (const ShortMessage& m : setup) {
        synth.send(m);
    }
    struct Event {
        std::int64_t frame;
        ShortMessage message;
    };
    const auto frameOf = [](double ms) {
        return static_cast<std::int64_t>(std::lround(ms * kRate / 1000));
    };
    std::vector<Event> events;
    for (const SongNote& n : notes) {
        events.push_back({frameOf(n.startMs),
                          {static_cast<std::uint8_t>(0x90 | n.channel), n.note, n.velocity}});
        events.push_back({frameOf(n.startMs + n.lengthMs),
                          {static_cast<std::uint8_t>(0x80 | n.channel), n.note, 0}});
    }
    // Offs before ons at the same frame, so that a repeated note sounds again.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame
                                  : (a.message.status & 0xF0) < (b.message.status & 0xF0);
    });
    const std::int64_t total = frameOf(totalMs);
    auto song = std::make_shared<Song>(kRate, total, total);
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> stereo;
    std::int64_t rendered = 0;
    const auto renderTo = [&](std::int64_t frame) {
        const auto frames = static_cast<int>(std::min(frame, total) - rendered);
        if (frames <= 0) {
            return;
        }
        left.assign(static_cast<std::size_t>(frames), 0);
        right.assign(left.size(), 0);
        synth.render(left.data(), right.data(), frames);
        stereo.resize(left.size() * 2);
        for (std::size_t f = 0; f < left.size(); ++f) {
            stereo[2 * f] = std::clamp(left[f], -1.0F, 1.0F);
            stereo[2 * f + 1] = std::clamp(right[f], -1.0F, 1.0F);
        }
        song->append(stereo.data(), frames);
        rendered += frames;
    };
    for (const Event& e : events) {
        renderTo(e.frame);
        synth.send(e.message);
    }
    renderTo(total);
    song->finish();
    return song;
}

// A tune as note lengths in sixteenths at `bpm`, starting at `leadInMs`: the onset of every
// note, and where the last one ends.
inline std::vector<double> onsetsOf(const std::vector<std::uint32_t>& sixteenths, double bpm,
                                    double leadInMs) {
    const double sixteenthMs = 15000.0 / bpm;
    std::vector<double> onsets{leadInMs};
    for (const std::uint32_t length : sixteenths) {
        onsets.push_back(onsets.back() + length * sixteenthMs);
    }
    return onsets;
}

// The tune's notes on channel 0, legato, climbing and falling through a major scale so that
// neighbours differ.
inline std::vector<SongNote> melodyNotes(const std::vector<double>& onsets) {
    static const std::uint8_t kScale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
    std::vector<SongNote> notes;
    for (std::size_t i = 0; i + 1 < onsets.size(); ++i) {
        notes.push_back(
            {onsets[i], 0.9 * (onsets[i + 1] - onsets[i]), 0, kScale[i % std::size(kScale)], 100});
    }
    return notes;
}

}  // namespace kavrel::testing
