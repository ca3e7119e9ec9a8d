#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kavrel {

// Why a song file could not be opened, and the message the user reads about it.
struct SongOpenError {
    enum class Cause {
        Missing,
        Folder,
        NotAFile,  // a FIFO, a device or a socket: its kind in the detail
        NoPermission,
        ReadFailed,  // the system could not read it: its reason in the detail
        Empty,
        Unreadable,  // not a format the decoder knows
        Text,        // characters only: a text file, whatever its name says
        Damaged,     // a format it knows, cut short or broken
        NoSound,     // opened, but not one frame came out
        BadFormat,   // a sample rate or channel count out of reach
        TooLong,
        TooBig,  // more samples than memory is set aside for
        OutOfMemory,
        ModuleMissing,  // the song module could not be loaded
    };

    SongOpenError(Cause why, std::string file, std::string details = {},
                  std::int64_t amountFound = 0, std::int64_t limitAllowed = 0)
        : cause(why),
          path(std::move(file)),
          detail(std::move(details)),
          amount(amountFound),
          limit(limitAllowed) {}

    Cause cause;
    std::string path;
    // The format a damaged file began as, the system's reason, the length in seconds, the size
    // in bytes, as the cause has it.
    std::string detail;
    std::int64_t amount = 0;
    std::int64_t limit = 0;

    std::string message() const;
};

// What the user reads about a song that ended sooner than its file said, after `frames` at
// `sampleRate`: it plays, as far as it goes.
std::string songCutShortMessage(const std::string& path, std::int64_t frames, int sampleRate);

}  // namespace kavrel
