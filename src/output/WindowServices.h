#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "WindowSystemError.h"

namespace kavrel {

// A top-level window of the desktop as the window system names it (an X11 window id, a
// Windows HWND). 0 is no window.
using WindowHandle = std::uint64_t;
inline constexpr WindowHandle kNoWindow = 0;

struct TopLevelWindow {
    WindowHandle handle = kNoWindow;
    std::string title;  // UTF-8
};

// What key sending needs of the window system: the other programs' windows, the window
// that receives keyboard input, and synthetic key strokes. Failures come back as values, as
// the MIDI output's do; nothing here throws.
class WindowServices {
  public:
    virtual ~WindowServices() = default;

    // Connects to the window system, once: nothing when connected, otherwise what failed.
    // Without a connection the calls below find no window and do nothing.
    virtual std::optional<WindowSystemError> connect() = 0;

    // Every top-level window with its title, in the window system's order.
    virtual std::vector<TopLevelWindow> topLevelWindows() = 0;
    // True while the window still exists.
    virtual bool exists(WindowHandle window) = 0;
    // The window that now receives keyboard input, kNoWindow when none does.
    virtual WindowHandle foregroundWindow() = 0;
    // Asks for the window to come to the front and receive keyboard input; it may take a
    // moment (or be refused), so callers watch foregroundWindow().
    virtual void bringToFront(WindowHandle window) = 0;
    // Types one key, given by its virtual-key code: a press and a release, with whatever
    // modifier the keyboard layout needs for it. Nothing when it went out, otherwise what
    // failed (the layout has no such key).
    virtual std::optional<WindowSystemError> sendKey(int virtualKey) = 0;
    // Blocks the calling thread.
    virtual void wait(std::chrono::milliseconds duration) = 0;
};

}  // namespace kavrel
