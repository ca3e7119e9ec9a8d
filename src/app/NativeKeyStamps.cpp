/*
 * Queues the keycode and server time of key presses as they arrive, and hands a time out when the
 * matching key event is handled. The filter returns false throughout, so it only listens and Qt
 * still gets the events.
 */
#include "NativeKeyStamps.h"

#include <xcb/xcb.h>

#include <algorithm>

namespace kavrel {

bool NativeKeyStamps::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Only the main window's own presses: a message box or a menu is a window of its own.
    if (!window_->testAttribute(Qt::WA_WState_Created) ||
        press->event != static_cast<xcb_window_t>(window_->winId())) {
        return false;
    }
    if (presses_.size() == kKept) {
        presses_.pop_front();
    }
    presses_.push_back({press->detail, press->time});
    return false;
}

std::optional<uint32_t> NativeKeyStamps::takePress(uint32_t scanCode,
                                                   std::optional<uint32_t> knownTime) {
    const auto match = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) {
        return p.keycode == scanCode && (!knownTime || p.time == *knownTime);
    });
    if (match == presses_.end()) {
        return std::nullopt;
    }
    const uint32_t time = match->time;
    // Erases the match along with what came before it, so no press is taken twice.
    presses_.erase(presses_.begin(), match + 1);
    return time;
}

}  // namespace kavrel
