#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kavrel {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

[[noreturn]] void failRead(const std::string& path, const std::string& why) {
    throw FileError("ファイル「" + path + "」を読み込めません\n" + why);
}

[[noreturn]] void failWrite(const std::string& path, const std::string& why) {
    throw FileError("ファイル「" + path + "」を保存できません\n" + why);
}

// Closes a descriptor when it goes out of scope, unless it was closed already.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The permission bits a new file gets: an existing file's own, otherwise 0666 less the umask.
mode_t permissionsFor(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool isFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        failRead(path, reason(errno));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        failRead(path, reason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        failRead(path, "通常のファイルではありません");
    }
    std::string content;
    content.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used > maxBytes) {
            failRead(path, "ファイルが大きすぎます(" + std::to_string(maxBytes) + " バイトまで)");
        }
        if (used == content.size()) {
            content.resize(content.size() * 2);
        }
        const ssize_t n = ::read(file.fd, content.data() + used, content.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failRead(path, reason(errno));
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    content.resize(used);
    return content;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".XXXXXX";
    Descriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.fd < 0) {
        failWrite(path, reason(errno));
    }
    auto abandon = [&](int error) {
        ::close(file.fd);
        file.fd = -1;
        ::unlink(temporary.c_str());
        failWrite(path, reason(error));
    };
    if (::fchmod(file.fd, permissionsFor(path)) != 0) {
        abandon(errno);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            abandon(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(file.fd) != 0) {
        abandon(errno);
    }
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failWrite(path, reason(error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failWrite(path, reason(error));
    }
}

}  // namespace kavrel
