#pragma once

#include <cstdint>
#include <string>

namespace kavrel {

// What a path names, for saying why it is not a file to read.
enum class FileKind { Regular, Folder, Fifo, Device, Socket, Other };

FileKind fileKindOf(unsigned mode);
// "FIFO", "デバイス", "ソケット", "フォルダー"; empty for a regular file or one of no known kind.
std::string fileKindName(FileKind kind);

// A regular file opened for reading, or why it is not one. Nothing else is opened so that it
// waits or acts: the path is looked at first and opened without blocking (should it have
// become a FIFO or a device in the meantime), and the descriptor is looked at again; once it
// is known to be a regular file it blocks again, as readers expect.
class RegularFile {
  public:
    static RegularFile open(const std::string& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The descriptor, now the caller's to close.
    int release();
    // The system's error number when a stat, open or fstat failed, else 0.
    int error() const { return error_; }
    // What the path named when it was neither a regular file nor an error.
    FileKind kind() const { return kind_; }
    std::int64_t size() const { return size_; }

  private:
    RegularFile() = default;

    int fd_ = -1;
    int error_ = 0;
    FileKind kind_ = FileKind::Regular;
    std::int64_t size_ = 0;
};

}  // namespace kavrel
