/*
 * Sorts a path by its mode bits and opens it for reading only when it is a regular file. The
 * object that open() returns holds either a descriptor or the reason there is none, in error_ or
 * kind_. It owns the descriptor until a move or release() takes it away; otherwise the destructor
 * closes it.
 */
#include "model/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kavrel {

FileKind fileKindOf(unsigned mode) {
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Folder;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::Fifo;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return FileKind::Device;
    }
    return S_ISSOCK(mode) ? FileKind::Socket : FileKind::Other;
}

std::string fileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::Folder:
            return "フォルダー";
        case FileKind::Fifo:
            return "FIFO";
        case FileKind::Device:
            return "デバイス";
        case FileKind::Socket:
            return "ソケット";
        case FileKind::Regular:
        case FileKind::Other:
            break;
    }
    return {};
}

RegularFile RegularFile::open(const std::string& path) {
    RegularFile file;
    struct stat info {};
    // Looked at before it is opened: opening a device or a FIFO may wait or act.
    if (::stat(path.c_str(), &info) != 0) {
        file.error_ = errno;
        return file;
    }
    if (file.kind_ = fileKindOf(info.st_mode); file.kind_ != FileKind::Regular) {
        return file;
    }
    // O_NOCTTY keeps a terminal that took the path's place from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.error_ = errno;
        return file;
    }
    // fstat asks about the descriptor itself, so kind_ and size_ describe what was really opened
    // even if the path changed meanwhile.
    if (::fstat(fd, &info) != 0) {
        file.error_ = errno;
    } else if (file.kind_ = fileKindOf(info.st_mode); file.kind_ == FileKind::Regular) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            // Taken before the close below, which may overwrite errno.
            file.error_ = errno;
        } else {
            file.fd_ = fd;
            file.size_ = info.st_size;
            return file;
        }
    }
    ::close(fd);
    return file;
}

// The source is left with -1, so only one of the two objects closes the descriptor.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      kind_(other.kind_),
      size_(other.size_) {}

RegularFile::~RegularFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int RegularFile::release() {
    return std::exchange(fd_, -1);
}

}  // namespace kavrel
