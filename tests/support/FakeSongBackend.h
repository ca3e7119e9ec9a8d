#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "FakeOnsetDetection.h"
#include "FakeStretcher.h"
#include "song/SongBackend.h"

namespace kavrel::testing {

// How a song file decodes, set by the test while the window polls it.
struct DecodingScript {
    SongDecoding::State state = SongDecoding::State::Done;
    double progress = 1;
    std::shared_ptr<Song> song;
    std::string failure;
    std::string notice;
    int waits = 0;  // how often something waited for it: the window never may
};

class ScriptedDecoding : public SongDecoding {
  public:
    explicit ScriptedDecoding(std::shared_ptr<DecodingScript> script)
        : script_(std::move(script)) {}

    State state() const override { return script_->state; }
    double progress() const override { return script_->progress; }
    std::shared_ptr<Song> song() const override {
        return script_->state == State::Failed ? nullptr : script_->song;
    }
    std::string failure() const override { return script_->failure; }
    std::string notice() const override { return script_->notice; }
    void cancel() override { script_->state = State::Cancelled; }
    void wait() override { ++script_->waits; }

  private:
    std::shared_ptr<DecodingScript> script_;
};

// Songs by path: each opens as its script says (a path without one fails the way an
// undecodable file does), plays through stand-in stretchers that are exact about time, and
// has the onsets the test gives.
class FakeSongBackend : public SongBackend {
  public:
    std::map<std::string, std::shared_ptr<DecodingScript>> files;
    std::optional<OnsetCurve> onsets;

    // A complete song of `seconds` at `rate`, opened from `path`: silence, or a steady buzz
    // of `level` (snapping moves no tap on silence).
    std::shared_ptr<DecodingScript> addSong(const std::string& path, int rate, int seconds,
                                            float level = 0) {
        const std::int64_t frames = static_cast<std::int64_t>(rate) * seconds;
        auto song = std::make_shared<Song>(rate, frames, frames);
        std::vector<float> sound(2 * static_cast<std::size_t>(frames), 0.0F);
        for (std::size_t i = 0; i < sound.size(); ++i) {
            sound[i] = i / 2 % 2 == 0 ? level : -level;
        }
        song->append(sound.data(), frames);
        song->finish();
        auto script = std::make_shared<DecodingScript>();
        script->song = std::move(song);
        files[path] = script;
        return script;
    }

    std::unique_ptr<SongDecoding> open(const std::string& path,
                                       const SongLimits& /*limits*/) override {
        const auto file = files.find(path);
        if (file == files.end()) {
            return std::make_unique<FailedSongDecoding>("この曲は開けません: " + path);
        }
        return std::make_unique<ScriptedDecoding>(file->second);
    }

    std::unique_ptr<SongPlayback> play(std::shared_ptr<const Song> song, int streamRate,
                                       int maxBlockFrames) override {
        return std::make_unique<SongPlayback>(std::move(song), fakeStretchers(64, 200).owned,
                                              streamRate, maxBlockFrames);
    }

    std::shared_ptr<OnsetDetection> onsetDetection() override {
        if (!onsets) {
            return nullptr;
        }
        return std::make_shared<FakeOnsetDetection>(*onsets, 1);
    }
};

}  // namespace kavrel::testing
