#pragma once

#include <cstdint>
#include <optional>

namespace kavrel {

// Decides whether a Ctrl press is a tap or the start of a chord (Ctrl+A, Ctrl+Z, …). The tap
// is held back until Ctrl goes up: a non-modifier key pressed while Ctrl is down withdraws it,
// so a shortcut never reaches the melody or the tempo. The tap keeps the press's own time.
class CtrlTap {
  public:
    // Ctrl went down at `tick` (ms, 32-bit, wraps). A held Ctrl repeats its key-down: each
    // repeat is a tap of its own, so the one still held back counts now and is returned.
    std::optional<uint32_t> ctrlDown(uint32_t tick);
    // Ctrl came up: the held-back tap, if no other key joined it.
    std::optional<uint32_t> ctrlUp();
    // A key other than a modifier went down. True when Ctrl was down: the key is a chord and
    // belongs to the focused control.
    bool otherKeyDown();
    // The window lost the keyboard (Ctrl may be released elsewhere): nothing is pending.
    void reset();

    bool ctrlHeld() const { return held_; }

  private:
    bool held_ = false;
    std::optional<uint32_t> pending_;
};

}  // namespace kavrel
