#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "output/KeySending.h"

namespace kavrel::testing {

// A desktop in memory: windows with titles, the one in front, and the keys it received.
class FakeDesktop : public WindowServices {
  public:
    struct SentKey {
        int key;
        WindowHandle receiver;  // the window in front when the key went out
    };

    std::vector<TopLevelWindow> windows;
    std::set<WindowHandle> closed;
    WindowHandle front = kNoWindow;
    // Polls of foregroundWindow() after a bringToFront() until the window is in front;
    // -1 never.
    int pollsUntilInFront = 0;
    std::vector<WindowHandle> broughtToFront;
    std::vector<SentKey> sent;
    std::vector<std::chrono::milliseconds> waits;
    // Runs after each key, as another program or the user would act meanwhile.
    std::function<void(std::size_t keysSent)> afterKey;
    std::optional<WindowSystemError> connectFailure;  // what connect answers
    int failAtKey = -1;  // sendKey fails with keyFailure on this key (0-based)
    WindowSystemError keyFailure{WindowSystemError::Cause::KeyMissing, "colon"};

    std::optional<WindowSystemError> connect() override { return connectFailure; }
    std::vector<TopLevelWindow> topLevelWindows() override { return windows; }
    bool exists(WindowHandle window) override {
        if (closed.count(window)) {
            return false;
        }
        for (const auto& w : windows) {
            if (w.handle == window) {
                return true;
            }
        }
        return false;
    }
    WindowHandle foregroundWindow() override {
        if (pending_ != kNoWindow && pollsLeft_ >= 0 && pollsLeft_-- == 0) {
            front = pending_;
            pending_ = kNoWindow;
        }
        return front;
    }
    void bringToFront(WindowHandle window) override {
        broughtToFront.push_back(window);
        pending_ = window;
        pollsLeft_ = pollsUntilInFront;
    }
    std::optional<WindowSystemError> sendKey(int key) override {
        if (static_cast<int>(sent.size()) == failAtKey) {
            return keyFailure;
        }
        sent.push_back({key, front});
        if (afterKey) {
            afterKey(sent.size());
        }
        return std::nullopt;
    }
    void wait(std::chrono::milliseconds duration) override { waits.push_back(duration); }

    std::chrono::milliseconds waited() const {
        std::chrono::milliseconds total{0};
        for (auto w : waits) {
            total += w;
        }
        return total;
    }
    std::vector<int> keysTo(WindowHandle window) const {
        std::vector<int> keys;
        for (const auto& k : sent) {
            if (k.receiver == window) {
                keys.push_back(k.key);
            }
        }
        return keys;
    }

  private:
    WindowHandle pending_ = kNoWindow;
    int pollsLeft_ = -1;
};

// The tool's own window: what happened to it, in order.
class FakeOwnWindow : public OwnWindow {
  public:
    std::vector<std::string> calls;
    std::function<void()> onEvents;  // runs while pending events run, like a click would

    void minimise() noexcept override { calls.push_back("minimise"); }
    void restore() noexcept override { calls.push_back("restore"); }
    void runPendingEvents() noexcept override {
        if (onEvents) {
            onEvents();
        }
    }
};

}  // namespace kavrel::testing
