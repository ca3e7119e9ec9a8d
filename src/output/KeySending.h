#pragma once

#include <string_view>

#include "../form/Workspace.h"
#include "WindowServices.h"

namespace kavrel {

// The tool's own window while it types into another program's window. None of these may
// throw: restoring the window is what ends every send, failed or not.
class OwnWindow {
  public:
    virtual ~OwnWindow() = default;
    virtual void minimise() noexcept = 0;
    // Back to its normal size and in front.
    virtual void restore() noexcept = 0;
    // Lets the window events that arrived meanwhile run once.
    virtual void runPendingEvents() noexcept = 0;
};

// The part of the sequencer's window title that identifies it: "Cherry" between spaces.
inline constexpr std::string_view kSequencerTitleFragment = " Cherry ";

// How long SendKey waits for the sequencer's window to come to the front before it gives up.
inline constexpr std::chrono::milliseconds kFrontWaitLimit{5000};

// True for a key timing that is a number of ms written with the ASCII digits 0-9 only.
bool isKeyTimingText(std::string_view text);

// "ハンドル取得": looks for the sequencer among the top-level windows. The last window whose
// title holds the fragment becomes the target; the result shows in the handle and title boxes and
// the search result.
void findSequencerWindow(Workspace& ws, WindowServices& windows);

// "SendKey": brings the target to the front and types the melody into it, one key and one key
// timing pause at a time, with the tool's own window minimised. Sending stops before the next
// key as soon as another window is in front. Says how it ended in a message box.
void sendMelodyKeys(Workspace& ws, WindowServices& windows, OwnWindow& own);

}  // namespace kavrel
