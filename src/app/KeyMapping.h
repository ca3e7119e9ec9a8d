#pragma once

namespace kavrel {

// The virtual-key code the form knows for a Qt key: kVkOther for a key it has no name for,
// 0 for a modifier (Shift, Alt, …), which never makes a Ctrl press a chord.
int virtualKeyOf(int qtKey);

}  // namespace kavrel
