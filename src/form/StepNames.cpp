/*
 * Maps a key press or typed character to the label of its undo step, through stateless switches
 * that return string literals, so the caller never frees them, with kEditStep for whatever has no
 * case.
 */
#include "StepNames.h"

#include "../model/VirtualKey.h"

namespace kavrel {

const char* keyStepName(int virtualKey) {
    switch (virtualKey) {
        case kVkControl:
            return kTapStep;
        case kVkLeft:
        case kVkRight:
            return "音符の長さ";
        case kVkF5:
        case kVkF7:
        case kVkF8:
        case kVkF12:
            return "音の高さ";
        case kVkDelete:
            return "削除";
        default:
            return kEditStep;
    }
}

const char* characterStepName(char16_t ch, bool inBarRoll) {
    // The bar roll's own meanings come first; a character without one there leaves this switch and
    // gets its general name below. So 'd' is 削除 in the bar roll but kEditStep elsewhere, while 'y'
    // is 休符 in both.
    if (inBarRoll) {
        switch (ch) {
            case u'z':
            case u'x':
                return "音符の長さ";
            case u'd':
                return "削除";
            case u'i':
                return "挿入";
            case u'a':
                return "追加";
            default:
                break;
        }
    }
    switch (ch) {
        case u'n':
            return "新規作成";
        case u'c':
            return "クリア";
        case u'p':
            return "ページ切り替え";
        case u'm':
            return "最小音符";
        case u'q':
        case u'Q':
        case u'w':
        case u'W':
        case u'e':
        case u'E':
        case u'r':
            return "音符入力";
        case u'[':
        case u']':
            return "音符の移動";
        case u'f':
            return "コピー元";
        case u't':
            return "コピー";
        case u'k':
            return "マーク";
        case u'y':
        case u'u':
            return "休符";
        default:
            return kEditStep;
    }
}

}  // namespace kavrel
