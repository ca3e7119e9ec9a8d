/*
 * Serializes a song into the bytes of a Standard MIDI File, built in memory and returned whole.
 * Each track is gathered in its own TrackBytes, which turns absolute ticks into the delta times
 * the format wants. It is copied into the file only after its end event, because the chunk header
 * has to state the byte length first. Notes become separate on and off messages, sorted by tick
 * before they are written, since TrackBytes refuses to go backwards.
 */
#include "StandardMidiFile.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kavrel {

namespace {

class TrackBytes {
  public:
    // Appends an event `tick` ticks after the start of the track; events come in time order.
    void event(uint32_t tick, std::initializer_list<uint8_t> bytes) {
        // Equal ticks pass and give a delta of 0; a smaller one would wrap the unsigned
        // subtraction below into a huge delta.
        if (tick < lastTick_) {
            throw std::logic_error("MIDI events out of time order");
        }
        variableLength(tick - lastTick_);
        lastTick_ = tick;
        data_.insert(data_.end(), bytes);
    }
    void meta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& payload) {
        // The payload length follows the type byte as a variable-length number, so an empty
        // payload still writes a single 0 byte.
        event(tick, {0xFF, type});
        variableLength(static_cast<uint32_t>(payload.size()));
        data_.insert(data_.end(), payload.begin(), payload.end());
    }
    void end(uint32_t tick) { meta(tick, 0x2F, {}); }

    void appendChunkTo(std::vector<uint8_t>& file) const {
        const uint8_t header[] = {'M', 'T', 'r', 'k'};
        file.insert(file.end(), header, header + 4);
        bigEndian(file, static_cast<uint32_t>(data_.size()), 4);
        file.insert(file.end(), data_.begin(), data_.end());
    }

    static void bigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    }

  private:
    void variableLength(uint32_t value) {
        if (value > 0x0FFFFFFF) {
            // The format's numbers take four bytes at most; the export keeps every tick within.
            throw std::length_error("a MIDI number beyond four bytes: " + std::to_string(value));
        }
        uint8_t groups[4];
        int count = 0;
        // Splits off seven bits at a time, lowest first, and runs at least once so that 0 still
        // takes a byte. 480 gives the groups 0x60 and 0x03, written in reverse as 0x83 0x60, where
        // the high bit marks that more bytes follow.
        do {
            groups[count++] = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        while (count > 0) {
            --count;
            data_.push_back(static_cast<uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
        }
    }

    std::vector<uint8_t> data_;
    uint32_t lastTick_ = 0;
};

struct TimedMessage {
    uint32_t tick;
    bool on;
    uint8_t note;
};

}  // namespace

std::vector<uint8_t> writeStandardMidiFile(const SmfSong& song) {
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    TrackBytes::bigEndian(file, 6, 4);
    TrackBytes::bigEndian(file, 1, 2);  // format 1
    TrackBytes::bigEndian(file, static_cast<uint32_t>(song.tracks.size() + 1), 2);
    TrackBytes::bigEndian(file, kTicksPerQuarter, 2);

    TrackBytes conductor;
    const auto tempoAt = [&conductor](uint32_t tick, uint32_t tempo) {
        // The tempo goes out as three bytes, high byte first: 500000 is 0x07A120, written 07 A1
        // 20.
        conductor.meta(tick, 0x51,
                       {static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                        static_cast<uint8_t>(tempo)});
    };
    const bool leadIn = song.leadInTicks > 0;
    tempoAt(0, leadIn ? song.leadInMicrosPerQuarter : song.microsPerQuarter);
    // beats / 4, 24 clocks per metronome click, 8 thirty-seconds per quarter.
    conductor.meta(0, 0x58, {static_cast<uint8_t>(song.beatsPerBar), 2, 24, 8});
    if (leadIn) {
        tempoAt(song.leadInTicks, song.microsPerQuarter);
    }
    conductor.end(song.leadInTicks);
    conductor.appendChunkTo(file);

    // Masked so that it cannot alter the upper half of the status byte it is combined with.
    const uint8_t channel = song.channel & 0x0F;
    for (const SmfTrack& track : song.tracks) {
        TrackBytes bytes;
        bytes.meta(0, 0x03, std::vector<uint8_t>(track.name.begin(), track.name.end()));
        if (track.endTick > 0x0FFFFFFF) {
            throw std::length_error("a MIDI track ending beyond tick 0x0FFFFFFF");
        }
        std::vector<TimedMessage> messages;
        for (const SmfNote& note : track.notes) {
            // Widened to 64 bits because a 32-bit sum could wrap round to a small tick and pass. A
            // delta never exceeds its absolute tick, so this bound also keeps variableLength from
            // throwing on the notes.
            if (uint64_t{note.startTick} + note.lengthTicks > 0x0FFFFFFF) {
                throw std::length_error("a MIDI note ending beyond tick 0x0FFFFFFF");
            }
            messages.push_back({note.startTick, true, note.noteNumber});
            messages.push_back({note.startTick + note.lengthTicks, false, note.noteNumber});
        }
        // A note's end comes before the next note's start at the same tick.
        std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
            return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
        });
        // Stays 0 for a track without notes, which then ends at its endTick.
        uint32_t lastTick = 0;
        for (const TimedMessage& m : messages) {
            const uint8_t note = m.note & 0x7F;
            if (m.on) {
                bytes.event(m.tick, {static_cast<uint8_t>(0x90 | channel), note, song.velocity});
            } else {
                bytes.event(m.tick, {static_cast<uint8_t>(0x80 | channel), note, 0});
            }
            lastTick = m.tick;
        }
        bytes.end(std::max(lastTick, track.endTick));  // a rest at the end lasts too
        bytes.appendChunkTo(file);
    }
    return file;
}

}  // namespace kavrel
