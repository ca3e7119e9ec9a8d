#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <optional>

namespace kavrel {

// The X server's time of every key press on one window, read from the native event as it
// arrives. An accessibility bridge that listens for keys holds each key event back while it
// asks the screen reader and then delivers a copy without its time; the tap must still count
// from the moment the key went down.
class NativeKeyStamps : public QAbstractNativeEventFilter {
  public:
    explicit NativeKeyStamps(const QWidget* window) : window_(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The server time of the oldest press of the key with X keycode `scanCode` that the window
    // has not taken yet; the presses before it are dropped (their events never reached the
    // window). With `knownTime` (a time the event brought itself) the press of that time is
    // taken instead. Nothing when no such press was seen.
    std::optional<uint32_t> takePress(uint32_t scanCode, std::optional<uint32_t> knownTime);

  private:
    struct Press {
        uint32_t keycode;
        uint32_t time;
    };
    static constexpr std::size_t kKept = 64;

    const QWidget* window_;
    std::deque<Press> presses_;
};

}  // namespace kavrel
