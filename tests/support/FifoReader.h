#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace kavrel::testing {

// The read end of a FIFO, opened before anything writes to it, so that a writer always finds
// a reader and no test has to wait for one.
class FifoReader {
  public:
    explicit FifoReader(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {}
    ~FifoReader() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // Everything written, once the writer has closed its end.
    std::string takeAll() {
        ::fcntl(fd_, F_SETFL, 0);
        std::string bytes;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

  private:
    int fd_;
};

}  // namespace kavrel::testing
