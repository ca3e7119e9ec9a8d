#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ModuleLoading.h"
#include "song/SongBackend.h"

namespace kavrel {

// The songs' backend from the song module, which it loads when a song is first opened or
// played, never before; a module that cannot be loaded makes every open fail with why.
class LazySongBackend : public SongBackend {
  public:
    // Tries the files in `candidates` in order.
    explicit LazySongBackend(std::vector<std::string> candidates);
    ~LazySongBackend() override;

    // Beside the program, then where the build made it.
    static std::vector<std::string> besideProgram();

    std::unique_ptr<SongDecoding> open(const std::string& path, const SongLimits& limits) override;
    std::unique_ptr<SongPlayback> play(std::shared_ptr<const Song> song, int streamRate,
                                       int maxBlockFrames) override;
    std::shared_ptr<OnsetDetection> onsetDetection() override;

    bool isLoaded() const;

  private:
    SongBackend* backend();

    BackendFromModule<SongBackend> module_;
};

}  // namespace kavrel
