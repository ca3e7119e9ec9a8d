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

// The whole content of a regular file. Anything else (a folder, a FIFO, a device) is refused
// before it is read, without waiting for a writer. A file of more than `maxBytes` is refused
// by its size before anything is read. Throws FileError.
std::string readWholeFile(const std::string& path, std::size_t maxBytes);

// What writeFileAtomically does with a target that exists and is not a regular file.
enum class SpecialTarget {
    Refuse,         // a FileError (the window's saves)
    WriteDirectly,  // a character device or a FIFO is written in place (kavrel-tool -o)
};

// Writes `bytes` to `path`, creating the file or replacing it. The bytes go to a temporary
// file in the real file's folder first (an unnamed one where the file system allows it,
// otherwise a short hidden ".kavrel-PID-XXXXXX.tmp"), which then takes the file's place in
// one step, so a failed write leaves an existing file whole and nothing behind.
//   - A symbolic link is written through: its real file is replaced, the link stays.
//   - An existing file keeps its permissions (and its owner where the system allows it).
//   - A file the user may not write (no write permission, read-only for root too) is refused.
//   - A folder, socket or block device is refused; a character device or FIFO as `special`
//     says.
//   - Stale temporary files of Kavrel's own (named as above, of a process that no longer
//     runs, owned by the user) in that folder are removed first.
// Throws FileError naming `path`.
void writeFileAtomically(const std::string& path, std::string_view bytes,
                         SpecialTarget special = SpecialTarget::Refuse);

// The file a path names with every symbolic link and "." or ".." resolved, for telling
// whether two paths name the same file; for a file that does not exist yet, its resolved
// folder and its name. Empty when not even the folder can be resolved.
std::string canonicalFilePath(const std::string& path);

// True when `name` is one of the temporary names writeFileAtomically gives.
bool isKavrelTemporaryName(std::string_view name);

// For tests: whether writeFileAtomically may use an unnamed temporary file (true, the
// default), or always takes the named one, as on a file system without O_TMPFILE.
void allowUnnamedTemporaryFiles(bool allow);

}  // namespace kavrel
