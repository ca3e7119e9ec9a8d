/*
 * Injects key presses into the X server through the XTEST extension, and collects the server times
 * of left Ctrl presses through the RECORD extension. Each injecting function opens its own
 * connection, queues its events and closes it again. The recorder keeps two connections: a thread
 * waits on one while the server feeds it key presses, and the other sets up and stops the
 * recording. The thread and the readers share the list of times under a mutex.
 */
#include "XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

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
    bool first = true;
    // The gaps run from press to press: with gaps 100 and 250 and a hold of 40, the second delay
    // is 210, so the presses fall at 100 and 350 ms. A gap no longer than the hold gives delay 0.
    for (unsigned before : msBeforeEachPress) {
        // Each delay counts from the event before it, which was the last release.
        const unsigned delay = first ? before : (before > holdMs ? before - holdMs : 0);
        XTestFakeKeyEvent(display, ctrl, True, delay);
        XTestFakeKeyEvent(display, ctrl, False, holdMs);
        first = false;
    }
    // Waits until the server has worked through the queued events, delays included, before the
    // connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool injectKey(unsigned long keysym, bool shift) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return false;
    }
    const KeyCode key = XKeysymToKeycode(display, keysym);
    const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
    if (shift) {
        // CurrentTime is 0, which as a delay means at once.
        XTestFakeKeyEvent(display, shiftKey, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (shift) {
        XTestFakeKeyEvent(display, shiftKey, False, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

struct CtrlPressRecorder::Impl {
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    KeyCode key = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<uint32_t> times;
    std::atomic<bool> recording = false;

    // Runs on the recording thread, inside XRecordEnableContext.
    static void onData(XPointer closure, XRecordInterceptData* intercepted) {
        auto* self = reinterpret_cast<Impl*>(closure);
        if (intercepted->category == XRecordStartOfData) {
            self->recording = true;
        } else if (intercepted->category == XRecordFromServer) {
            const auto* event = reinterpret_cast<const xEvent*>(intercepted->data);
            // The top bit of the type only marks events sent by a client, so it is masked off.
            if ((event->u.u.type & 0x7f) == KeyPress && event->u.u.detail == self->key) {
                std::lock_guard lock(self->mutex);
                self->times.push_back(event->u.keyButtonPointer.time);
            }
        }
        XRecordFreeData(intercepted);
    }
};

CtrlPressRecorder::CtrlPressRecorder() : impl_(std::make_unique<Impl>()) {
    impl_->control = XOpenDisplay(nullptr);
    // XRecordEnableContext blocks its connection until the context is disabled, so that request
    // needs the other one.
    impl_->data = XOpenDisplay(nullptr);
    impl_->key = XKeysymToKeycode(impl_->control, XK_Control_L);
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    impl_->context = XRecordCreateContext(impl_->control, 0, &clients, 1, &range, 1);
    XFree(range);
    // The context must exist on the server before the second connection enables it.
    XSync(impl_->control, False);
    Impl* impl = impl_.get();
    impl_->thread = std::thread([impl] {
        XRecordEnableContext(impl->data, impl->context, &Impl::onData,
                             reinterpret_cast<XPointer>(impl));
    });
    // Presses made before the server starts recording would be missed.
    for (int waited = 0; !impl_->recording && waited < 3000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

CtrlPressRecorder::~CtrlPressRecorder() {
    // Disabling makes the thread's blocking call return; without it the join would never end.
    XRecordDisableContext(impl_->control, impl_->context);
    XSync(impl_->control, False);
    impl_->thread.join();
    XRecordFreeContext(impl_->control, impl_->context);
    XCloseDisplay(impl_->data);
    XCloseDisplay(impl_->control);
}

std::vector<uint32_t> CtrlPressRecorder::times() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->times;
}

}  // namespace kavrel::testing
