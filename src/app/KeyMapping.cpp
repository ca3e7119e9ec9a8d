#include "KeyMapping.h"

#include <Qt>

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
        case Qt::Key_F5:
            return kVkF5;
        case Qt::Key_F7:
            return kVkF7;
        case Qt::Key_F8:
            return kVkF8;
        case Qt::Key_F9:
            return kVkF9;
        default:
            return 0;
    }
}

}  // namespace kavrel
