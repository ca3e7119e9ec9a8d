#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kavrel::testing {

// Presses and releases Left Ctrl through the X server's XTest extension, the server
// delaying each press by the given number of ms after the previous press, so the intervals
// between presses are counted by the server itself.
// Returns false when no X display or no XTest extension is there.
bool injectCtrlTaps(const std::vector<unsigned>& msBeforeEachPress, unsigned holdMs = 20);

// Presses and releases one key through XTest, with Shift held around it when `shift`. The key
// is an X keysym (XK_Menu, XK_F10, XK_q, ...). Returns false without a display or XTest.
bool injectKey(unsigned long keysym, bool shift = false);

// Records the server's timestamp of every Left Ctrl press on the display (XRecord), whichever
// client it goes to: the true times of injected taps.
class CtrlPressRecorder {
  public:
    CtrlPressRecorder();
    ~CtrlPressRecorder();
    std::vector<uint32_t> times() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavrel::testing
