#include "FileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "../model/RegularFile.h"

namespace kavrel {

namespace {

constexpr std::string_view kTemporaryPrefix = ".kavrel-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kMaxLinkHops = 40;

bool unnamedTemporaryFilesAllowed = true;

// A failed system call inside the writing, carrying its error number up to the message.
struct SystemError {
    int error;
};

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
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset(int f = -1) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = f;
    }
    // Closes now and tells the error a close reports (0 when none).
    int closeNow() {
        const int result = ::close(fd);
        fd = -1;
        return result == 0 ? 0 : errno;
    }
};

// What a file that is not a regular file is, for the messages.
std::string kindOf(FileKind kind) {
    if (kind == FileKind::Folder) {
        return "フォルダーです";
    }
    const std::string name = fileKindName(kind);
    return "通常のファイルではありません" + (name.empty() ? "" : "(" + name + ")");
}

std::string kindOf(mode_t mode) {
    return kindOf(fileKindOf(mode));
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return {};
    }
    std::string result = resolved;
    std::free(resolved);
    return result;
}

// The path a chain of symbolic links at `path` ends in (the path itself when it is none).
// Throws FileError when the chain is too long or cannot be read.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0;; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        if (hop == kMaxLinkHops) {
            failWrite(path, reason(ELOOP));
        }
        std::string target(static_cast<std::size_t>(info.st_size) + 256, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) {
            failWrite(path, reason(errno));
        }
        target.resize(static_cast<std::size_t>(n));
        if (target.empty() || target.front() != '/') {
            target.insert(0, folderOf(current) + "/");
        }
        current = std::move(target);
    }
}

std::string randomLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string letters(6, 'X');
    for (char& c : letters) {
        c = kLetters[pick(generator)];
    }
    return letters;
}

std::string temporaryName() {
    return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" + randomLetters() +
           std::string(kTemporarySuffix);
}

// The process id in a temporary name of Kavrel's, or 0 when the name is not one.
pid_t pidOfTemporaryName(std::string_view name) {
    if (name.size() < kTemporaryPrefix.size() + kTemporarySuffix.size() + 8 ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
        return 0;
    }
    std::string_view middle = name.substr(
        kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || middle.size() - dash != 7) {
        return 0;
    }
    long pid = 0;
    for (char c : middle.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    for (char c : middle.substr(dash + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return 0;
        }
    }
    return static_cast<pid_t>(pid);
}

// Removes temporary files a killed save of Kavrel's left in `folder`: its own names, of a
// process that no longer runs, regular files owned by this user. Failing quietly: a stale file
// that stays harms nothing.
void removeStaleTemporaryFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = pidOfTemporaryName(entry->d_name);
        if (pid <= 0 || pid == ::getpid()) {
            continue;
        }
        if (::kill(pid, 0) == 0 || errno != ESRCH) {
            continue;  // that save may still be running
        }
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

void writeAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SystemError{errno};
        }
        written += static_cast<std::size_t>(n);
    }
}

// True when the user may not write the existing regular file: the system says so, or (for
// root, whom the system lets write anything) the file has no write permission at all.
bool readOnly(const std::string& path, const struct stat& info) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno == EACCES || errno == EPERM || errno == EROFS;
    }
    return ::geteuid() == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Writes a character device or FIFO in place; a FIFO without a reader is refused rather than
// waited for.
void writeInPlace(const std::string& path, std::string_view bytes) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
        failWrite(path, errno == ENXIO ? std::string("読み手のいないFIFOです") : reason(errno));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        failWrite(path, reason(errno));
    }
    if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        failWrite(path, kindOf(info.st_mode));
    }
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        failWrite(path, reason(errno));
    }
    try {
        writeAll(file.fd, bytes);
    } catch (const SystemError& e) {
        failWrite(path, reason(e.error));
    }
    if (const int error = file.closeNow(); error != 0) {
        failWrite(path, reason(error));
    }
}

// A temporary file being written beside the target.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& folder) : folder_(folder) {}
    ~TemporaryFile() {
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Opens an unnamed file in the folder, or false when the file system does not offer one.
    // Throws SystemError on any other failure.
    bool openUnnamed() {
#ifdef O_TMPFILE
        file_.reset(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (file_.fd >= 0) {
            return true;
        }
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return false;
        }
        throw SystemError{errno};
#else
        return false;
#endif
    }
    // Opens a named file in the folder. Throws SystemError on a failure.
    void openNamed() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = folder_ + "/" + temporaryName();
            file_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (file_.fd >= 0) {
                name_ = name;
                return;
            }
            if (errno != EEXIST) {
                throw SystemError{errno};
            }
        }
        throw SystemError{EEXIST};
    }
    int fd() const {
        return file_.fd;
    }
    // Gives an unnamed file its temporary name; false when the system cannot (then nothing
    // was named). Throws SystemError on any other failure.
    bool link() {
        if (!name_.empty()) {
            return true;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(file_.fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = folder_ + "/" + temporaryName();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = name;
                return true;
            }
            if (errno == EEXIST) {
                continue;
            }
            if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP) {
                return false;  // no /proc, or linking is not allowed here
            }
            throw SystemError{errno};
        }
        throw SystemError{EEXIST};
    }
    // Closes the file. Throws SystemError on a failure.
    void close() {
        if (const int error = file_.closeNow(); error != 0) {
            throw SystemError{error};
        }
    }
    // Moves the named file to `target`; from then on nothing is left to remove.
    void renameTo(const std::string& target) {
        if (::rename(name_.c_str(), target.c_str()) != 0) {
            throw SystemError{errno};
        }
        name_.clear();
    }

  private:
    std::string folder_;
    std::string name_;  // empty while the file is unnamed or gone
    Descriptor file_;
};

// Fills an open temporary file: permissions, owner, bytes, on the disk.
void fill(int fd, std::string_view bytes, mode_t mode, const struct stat* existing) {
    if (existing && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())) {
        // Keeps the owner where the system allows it (root; a group of the user's own).
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
            [[maybe_unused]] const int ignored =
                ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
        }
    }
    if (::fchmod(fd, mode) != 0) {
        throw SystemError{errno};
    }
    writeAll(fd, bytes);
    if (::fsync(fd) != 0) {
        throw SystemError{errno};
    }
}

void replaceAtomically(const std::string& path, const std::string& target, std::string_view bytes,
                       const struct stat* existing) {
    const std::string folder = folderOf(target);
    removeStaleTemporaryFiles(folder);
    mode_t mode = 0;
    if (existing) {
        mode = existing->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    try {
        bool written = false;
        {
            TemporaryFile unnamed(folder);
            if (unnamedTemporaryFilesAllowed && unnamed.openUnnamed()) {
                fill(unnamed.fd(), bytes, mode, existing);
                // Named only for the moment between the link and the rename; a save killed
                // just then leaves a name the next save removes.
                if (unnamed.link()) {
                    unnamed.renameTo(target);
                    unnamed.close();
                    written = true;
                }
            }
        }
        if (!written) {
            TemporaryFile named(folder);
            named.openNamed();
            fill(named.fd(), bytes, mode, existing);
            named.close();
            named.renameTo(target);
        }
    } catch (const SystemError& e) {
        failWrite(path, reason(e.error));
    }
    // The new name on the disk as well (a failure here loses nothing already written).
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) {
        ::fsync(dir.fd);
    }
}

}  // namespace

bool isFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    const std::string tooLarge =
        "ファイルが大きすぎます(" + std::to_string(maxBytes) + " バイトまで)";
    RegularFile opened = RegularFile::open(path);
    if (!opened.isOpen()) {
        failRead(path, opened.error() != 0 ? reason(opened.error()) : kindOf(opened.kind()));
    }
    const Descriptor file(opened.release());
    if (opened.size() < 0 || static_cast<uint64_t>(opened.size()) > maxBytes) {
        failRead(path, tooLarge);
    }
    // One byte more than the size, to see the end (or a file that grew meanwhile).
    std::string content(static_cast<std::size_t>(opened.size()) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > maxBytes) {
                failRead(path, tooLarge);
            }
            content.resize(std::min(content.size() * 2, maxBytes + 1));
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
    if (used > maxBytes) {
        failRead(path, tooLarge);
    }
    content.resize(used);
    return content;
}

void writeFileAtomically(const std::string& path, std::string_view bytes, SpecialTarget special) {
    if (path.empty()) {
        failWrite(path, reason(ENOENT));
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            const std::string real = realPath(path);
            if (real.empty()) {
                failWrite(path, reason(errno));
            }
            if (readOnly(real, info)) {
                failWrite(path, "書き込みが許可されていません(読み取り専用)");
            }
            replaceAtomically(path, real, bytes, &info);
            return;
        }
        if (special == SpecialTarget::WriteDirectly &&
            (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
            writeInPlace(path, bytes);
            return;
        }
        failWrite(path, kindOf(info.st_mode));
    }
    if (errno != ENOENT) {
        failWrite(path, reason(errno));
    }
    // No file there yet, or a link to a file that does not exist yet: the file is created
    // where the link points.
    const std::string target = followLinks(path);
    if (nameOf(target).empty()) {
        failWrite(path, reason(EISDIR));
    }
    replaceAtomically(path, target, bytes, nullptr);
}

std::string canonicalFilePath(const std::string& path) {
    if (std::string real = realPath(path); !real.empty()) {
        return real;
    }
    std::string target;
    try {
        target = followLinks(path);
    } catch (const FileError&) {
        return {};
    }
    const std::string folder = realPath(folderOf(target));
    if (folder.empty()) {
        return {};
    }
    return (folder == "/" ? folder : folder + "/") + nameOf(target);
}

bool isKavrelTemporaryName(std::string_view name) {
    return pidOfTemporaryName(name) > 0;
}

void allowUnnamedTemporaryFiles(bool allow) {
    unnamedTemporaryFilesAllowed = allow;
}

}  // namespace kavrel
