#pragma once

namespace kavrel {

// An item index handed to a drop-down list: one outside its items selects nothing (-1).
inline int comboBoxItem(int index, int itemCount) {
    return index >= 0 && index < itemCount ? index : -1;
}

// An item index handed to a radio group: below -1 selects nothing, beyond the last item
// selects the last one.
inline int radioGroupItem(int index, int itemCount) {
    if (index < -1) {
        return -1;
    }
    return index >= itemCount ? itemCount - 1 : index;
}

}  // namespace kavrel
