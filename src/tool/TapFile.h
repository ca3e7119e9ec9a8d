#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavrel {

// A tap file that cannot be read, or a line in it that is not a tap time.
class TapFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One line of a tap file with a time on it, its blanks trimmed.
struct TapLine {
    int number = 0;
    std::string text;
};

// The lines of the tap file `path` ("-": `in`) that are not blank; the CR of CR LF line ends is
// passed over. Throws TapFileError when the file cannot be opened or read.
std::vector<TapLine> readTapLines(const std::string& path, std::istream& in);

// The message for `line` of the file `path` that is not a tap time.
std::string notATapTime(const std::string& path, const TapLine& line);

}  // namespace kavrel
