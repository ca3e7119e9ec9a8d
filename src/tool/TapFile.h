#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavrel {

// A tap file that cannot be read, or a line in it that is not a tap time after the one before.
class TapFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a tap file's times count.
enum class TapClock {
    TickCount,  // the timing column's tick counts: signed 32-bit, wrapping past 2147483647
    SongTime,   // ms from the song's start, 0 or more
};

// One tap of a tap file and the line it stands on.
struct TapTime {
    int line = 0;
    uint32_t ms = 0;
};

// The taps of the tap file `path` ("-": `in`), one a line; blank lines and the CR of CR LF line
// ends are passed over. Each tap is later than the one before (tick counts in 32-bit wrap-around
// arithmetic, as the list computes intervals). Throws TapFileError when the file cannot be
// opened or read, or naming the first line that is not such a tap.
std::vector<TapTime> readTapTimes(const std::string& path, std::istream& in, TapClock clock);

}  // namespace kavrel
