/*
 * Translates Qt key codes into the virtual-key codes the form works with, and recognises the undo
 * and redo shortcuts. virtualKeyOf looks at the key alone, while historyKeyOf also compares the
 * modifiers held. Neither keeps any state.
 */
#include "KeyMapping.h"

#include "model/VirtualKey.h"

namespace kavrel {

int virtualKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Control:
            return kVkControl;
        case Qt::Key_Left:
            return kVkLeft;
        case Qt::Key_Up:
            return kVkUp;
        case Qt::Key_Right:
            return kVkRight;
        case Qt::Key_Down:
            return kVkDown;
        case Qt::Key_F2:
            return kVkF2;
        case Qt::Key_F3:
            return kVkF3;
        case Qt::Key_F4:
            return kVkF4;
        case Qt::Key_F5:
            return kVkF5;
        case Qt::Key_F6:
            return kVkF6;
        case Qt::Key_F7:
            return kVkF7;
        case Qt::Key_F8:
            return kVkF8;
        case Qt::Key_F9:
            return kVkF9;
        case Qt::Key_F10:
            return kVkF10;
        case Qt::Key_F11:
            return kVkF11;
        case Qt::Key_F12:
            return kVkF12;
        case Qt::Key_Delete:
            return kVkDelete;
        case Qt::Key_Escape:
            return kVkEscape;
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        // A key Qt cannot identify is treated like a modifier and gives 0, not kVkOther.
        case Qt::Key_unknown:
            return 0;
        default:
            return kVkOther;
    }
}

HistoryKey historyKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Other bits, such as the one for the keypad, are masked out so that they cannot spoil the
    // exact comparisons below. Ctrl+Alt+Z gives None, because held then contains Alt as well.
    // Ctrl+Shift+Y gives None too, since the second test accepts only Z.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::ControlModifier) {
        return qtKey == Qt::Key_Z   ? HistoryKey::Undo
               : qtKey == Qt::Key_Y ? HistoryKey::Redo
                                    : HistoryKey::None;
    }
    if (held == (Qt::ControlModifier | Qt::ShiftModifier) && qtKey == Qt::Key_Z) {
        return HistoryKey::Redo;
    }
    return HistoryKey::None;
}

}  // namespace kavrel
