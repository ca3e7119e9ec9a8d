#pragma once

#include <Qt>

namespace kavrel {

// The virtual-key code the form knows for a Qt key: kVkOther for a key it has no name for,
// 0 for a modifier (Shift, Alt, …), which never makes a Ctrl press a chord.
int virtualKeyOf(int qtKey);

// The undo history's shortcuts: Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
enum class HistoryKey { None, Undo, Redo };
HistoryKey historyKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace kavrel
