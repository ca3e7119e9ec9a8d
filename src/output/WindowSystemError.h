#pragma once

#include <string>

namespace kavrel {

// What went wrong with the window system while looking for windows or typing keys, as its
// backend saw it. Like OutputError, the message the user reads is worded from it in the core.
struct WindowSystemError {
    enum class Cause {
        NoDisplay,       // no connection to the window system
        NoKeyInjection,  // the window system cannot type keys (X: no XTEST extension)
        KeyMissing,      // the keyboard layout has no key for it (the subject)
        NoShiftKey,      // the keyboard layout has no Shift key
        KeyNotTypeable,  // the key (the subject) needs a modifier other than Shift
    };
    Cause cause = Cause::NoDisplay;
    std::string subject;  // the key's name

    bool operator==(const WindowSystemError&) const = default;
};

// The message box text for it.
std::string windowSystemErrorMessage(const WindowSystemError& error);

}  // namespace kavrel
