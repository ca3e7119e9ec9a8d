// Window services on X11: the window manager's view where one runs (EWMH), the bare window
// tree otherwise, and key strokes through the XTest extension.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <thread>

#include "SystemWindowServices.h"
#include "model/VirtualKey.h"

namespace kavrel {

namespace {

// Xlib reports protocol errors (a window that has gone, a focus it cannot take) through one
// process-wide handler whose default ends the program; while a trap is set they are counted.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        errorCount() = 0;
        previous_ = XSetErrorHandler(&countError);
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed() {
        XSync(display_, False);
        return errorCount() != 0;
    }

  private:
    static int& errorCount() {
        static int count = 0;
        return count;
    }
    static int countError(Display*, XErrorEvent*) {
        ++errorCount();
        return 0;
    }

    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// The value of a window property, freed with the object.
class Property {
  public:
    Property(Display* display, Window window, Atom name, Atom type) {
        Atom actualType = None;
        int format = 0;
        unsigned long after = 0;
        if (XGetWindowProperty(display, window, name, 0, 1 << 20, False, type, &actualType, &format,
                               &count_, &after, &data_) != Success ||
            actualType != type) {
            count_ = 0;
        }
    }
    ~Property() {
        if (data_) {
            XFree(data_);
        }
    }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    bool present() const { return data_ && count_ > 0; }
    // Items of a 32-bit property, which Xlib hands out as longs.
    std::vector<unsigned long> items() const {
        if (!present()) {
            return {};
        }
        const auto* values = reinterpret_cast<const unsigned long*>(data_);
        return {values, values + count_};
    }
    std::string text() const {
        return present() ? std::string(reinterpret_cast<const char*>(data_), count_)
                         : std::string();
    }

  private:
    unsigned char* data_ = nullptr;
    unsigned long count_ = 0;
};

// The keysym a virtual-key code of the sequence stands for.
KeySym keysymOf(int virtualKey) {
    switch (virtualKey) {
        case kVkLeft:
            return XK_Left;
        case kVkUp:
            return XK_Up;
        case kVkRight:
            return XK_Right;
        case kVkDown:
            return XK_Down;
        case kVkColon:
            return XK_colon;
        default:
            break;
    }
    if (virtualKey >= kVkDigit0 && virtualKey <= kVkDigit0 + 9) {
        return XK_0 + static_cast<KeySym>(virtualKey - kVkDigit0);
    }
    return NoSymbol;
}

class X11WindowServices final : public WindowServices {
  public:
    X11WindowServices() = default;
    ~X11WindowServices() override {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    X11WindowServices(const X11WindowServices&) = delete;
    X11WindowServices& operator=(const X11WindowServices&) = delete;

    std::optional<WindowSystemError> connect() override {
        if (!display()) {
            return WindowSystemError{WindowSystemError::Cause::NoDisplay, {}};
        }
        return std::nullopt;
    }

    std::vector<TopLevelWindow> topLevelWindows() override {
        Display* d = display();
        if (!d) {
            return {};
        }
        ErrorTrap trap(d);  // a window may close while it is looked at
        std::vector<TopLevelWindow> result;
        for (Window window :
             windowManagerSupports(atoms_.clientList) ? clientList() : rootChildren()) {
            result.push_back({window, titleOf(window)});
        }
        return result;
    }

    bool exists(WindowHandle window) override {
        Display* d = display();
        if (!d) {
            return false;
        }
        ErrorTrap trap(d);
        XWindowAttributes attributes;
        const Status status = XGetWindowAttributes(d, static_cast<Window>(window), &attributes);
        return status != 0 && !trap.failed();
    }

    WindowHandle foregroundWindow() override {
        Display* d = display();
        if (!d) {
            return kNoWindow;
        }
        Window focus = None;
        int revertTo = 0;
        XGetInputFocus(d, &focus, &revertTo);
        const WindowHandle focused =
            focus == None || focus == PointerRoot ? kNoWindow : topLevelOf(focus);
        if (!windowManagerSupports(atoms_.activeWindow)) {
            return focused;
        }
        // The window manager names the active client, a moment after the input focus has
        // moved: the client is in front once the focus is inside its frame too.
        const auto active =
            Property(d, DefaultRootWindow(d), atoms_.activeWindow, XA_WINDOW).items();
        if (active.empty() || focused == kNoWindow || topLevelOf(active.front()) != focused) {
            return kNoWindow;
        }
        return active.front();
    }

    void bringToFront(WindowHandle handle) override {
        Display* d = display();
        if (!d) {
            return;
        }
        const auto window = static_cast<Window>(handle);
        ErrorTrap trap(d);
        if (windowManagerSupports(atoms_.activeWindow)) {
            // Asked as a pager would (source 2), which window managers honour without the
            // focus-stealing checks they apply to applications.
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = atoms_.activeWindow;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, DefaultRootWindow(d), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XMapRaised(d, window);
            XSync(d, False);
            XSetInputFocus(d, window, RevertToParent, CurrentTime);
        }
        XSync(d, False);
    }

    std::optional<WindowSystemError> sendKey(int virtualKey) override {
        using Cause = WindowSystemError::Cause;
        Display* d = display();
        if (!d) {
            return WindowSystemError{Cause::NoDisplay, {}};
        }
        if (!hasXTest_) {
            return WindowSystemError{Cause::NoKeyInjection, {}};
        }
        const KeySym keysym = keysymOf(virtualKey);
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(d, keysym);
        if (code == 0) {
            return WindowSystemError{Cause::KeyMissing, keyName(keysym, virtualKey)};
        }
        const std::optional<bool> shifted = needsShift(code, keysym);
        if (!shifted) {
            return WindowSystemError{Cause::KeyNotTypeable, keyName(keysym, 0)};
        }
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        if (*shifted && shift == 0) {
            return WindowSystemError{Cause::NoShiftKey, {}};
        }
        if (*shifted) {
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (*shifted) {
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
        }
        XSync(d, False);
        return std::nullopt;
    }

    void wait(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }

  private:
    struct Atoms {
        Atom supportingWmCheck, supported, clientList, activeWindow, wmName, utf8String;
    };

    // The connection, opened at the first call; null while the X server cannot be reached.
    Display* display() {
        if (display_) {
            return display_;
        }
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            return nullptr;
        }
        atoms_ = {XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False),
                  XInternAtom(display_, "_NET_SUPPORTED", False),
                  XInternAtom(display_, "_NET_CLIENT_LIST", False),
                  XInternAtom(display_, "_NET_ACTIVE_WINDOW", False),
                  XInternAtom(display_, "_NET_WM_NAME", False),
                  XInternAtom(display_, "UTF8_STRING", False)};
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        hasXTest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor) != 0;
        return display_;
    }

    // True when an EWMH window manager runs now and announces the feature. The check window
    // must point at itself, so a property left behind by a window manager that ended does
    // not count.
    bool windowManagerSupports(Atom feature) {
        Display* d = display_;
        const Window root = DefaultRootWindow(d);
        const auto check = Property(d, root, atoms_.supportingWmCheck, XA_WINDOW).items();
        if (check.empty()) {
            return false;
        }
        {
            ErrorTrap trap(d);
            const auto self =
                Property(d, check.front(), atoms_.supportingWmCheck, XA_WINDOW).items();
            if (trap.failed() || self.empty() || self.front() != check.front()) {
                return false;
            }
        }
        const auto features = Property(d, root, atoms_.supported, XA_ATOM).items();
        return std::find(features.begin(), features.end(), feature) != features.end();
    }

    std::vector<Window> clientList() {
        const auto items =
            Property(display_, DefaultRootWindow(display_), atoms_.clientList, XA_WINDOW).items();
        return {items.begin(), items.end()};
    }

    std::vector<Window> rootChildren() {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            result.assign(children, children + count);
        }
        if (children) {
            XFree(children);
        }
        return result;
    }

    // The child of the root window that holds `window`.
    WindowHandle topLevelOf(Window window) {
        ErrorTrap trap(display_);
        const Window root = DefaultRootWindow(display_);
        while (window != None && window != root) {
            Window rootReturn = None, parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) {
                return kNoWindow;
            }
            if (children) {
                XFree(children);
            }
            if (parent == root) {
                return window;
            }
            window = parent;
        }
        return kNoWindow;
    }

    // _NET_WM_NAME (UTF-8) where the window has one, else WM_NAME converted to UTF-8.
    std::string titleOf(Window window) {
        const Property netName(display_, window, atoms_.wmName, atoms_.utf8String);
        if (netName.present()) {
            return netName.text();
        }
        std::string title;
        XTextProperty name{};
        if (XGetWMName(display_, window, &name) && name.value) {
            char** list = nullptr;
            int count = 0;
            if (Xutf8TextPropertyToTextList(display_, &name, &list, &count) >= Success && list) {
                if (count > 0 && list[0]) {
                    title = list[0];
                }
                XFreeStringList(list);
            } else {
                title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
            }
            XFree(name.value);
        }
        return title;
    }

    // A keysym on the second level of its key needs Shift (the colon on a US layout); on the
    // first level it needs nothing (the colon on a Japanese layout). Nothing on neither.
    std::optional<bool> needsShift(KeyCode code, KeySym keysym) {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(display_, code, 1, &perCode);
        const bool first = perCode > 0 && syms[0] == keysym;
        const bool second = perCode > 1 && syms[1] == keysym;
        XFree(syms);
        if (!first && !second) {
            return std::nullopt;
        }
        return !first;
    }

    static std::string keyName(KeySym keysym, int virtualKey) {
        const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
        return name ? name : "VK " + std::to_string(virtualKey);
    }

    Display* display_ = nullptr;
    Atoms atoms_{};
    bool hasXTest_ = false;
};

}  // namespace

std::unique_ptr<WindowServices> systemWindowServices() {
    return std::make_unique<X11WindowServices>();
}

}  // namespace kavrel
