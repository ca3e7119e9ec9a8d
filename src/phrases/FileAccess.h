#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kavrel {

// A file could not be read or written. The message names the file and the system's reason.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// True when `path` names an existing folder.
bool isFolder(const std::string& path);

// The whole content of a file. Throws FileError when it cannot be opened or read, or when
// it holds more than `maxBytes`.
std::string readWholeFile(const std::string& path, std::size_t maxBytes);

// Writes `bytes` to `path`, creating the file or replacing it. The bytes go to a temporary
// file in the same folder first, which then takes the file's place in one step, so a failed
// write leaves an existing file whole. Throws FileError.
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kavrel
