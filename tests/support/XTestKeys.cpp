#include "XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kavrel::testing {

bool injectCtrlTaps(const std::vector<unsigned>& msBeforeEachPress, unsigned holdMs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return false;
    }
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    unsigned previousRelease = 0;
    for (unsigned before : msBeforeEachPress) {
        // The delay counts from the previous event, which was the last release.
        XTestFakeKeyEvent(display, ctrl, True, before > previousRelease ? before - previousRelease : 0);
        XTestFakeKeyEvent(display, ctrl, False, holdMs);
        previousRelease = holdMs;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace kavrel::testing
