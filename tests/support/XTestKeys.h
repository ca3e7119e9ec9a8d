#pragma once

#include <vector>

namespace kavrel::testing {

// Presses and releases Left Ctrl through the X server's XTest extension, the server
// delaying each press by the given number of ms after the previous key event, so the
// intervals between presses are the server's own and exact.
// Returns false when no X display or no XTest extension is there.
bool injectCtrlTaps(const std::vector<unsigned>& msBeforeEachPress, unsigned holdMs = 20);

}  // namespace kavrel::testing
