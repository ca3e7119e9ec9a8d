#pragma once

#include <cstdint>
#include <ostream>

#include "output/ShortMessage.h"

namespace kavrel::testing {

// A message and the virtual time it was sent at, in ms.
struct Timed {
    ShortMessage message;
    int64_t atMs;
    bool operator==(const Timed&) const = default;
};

inline void PrintTo(const Timed& t, std::ostream* os) {
    *os << "{" << std::hex << int(t.message.status) << std::dec << " " << int(t.message.data1)
        << " @" << t.atMs << "ms}";
}

}  // namespace kavrel::testing
