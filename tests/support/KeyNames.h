/*
 * Builds one line of text from a list of key codes, a name for each with single spaces between; an
 * empty list gives an empty string.
 */
#pragma once

#include <string>
#include <vector>

#include "model/VirtualKey.h"

namespace kavrel::testing {

// A key sequence written the way a person reads it: "L L 1 : 0 R R 6 0 R ...".
inline std::string keyNames(const std::vector<int>& keys) {
    std::string text;
    for (int key : keys) {
        if (!text.empty()) {
            text += ' ';
        }
        switch (key) {
            case kVkLeft:
                text += 'L';
                break;
            case kVkRight:
                text += 'R';
                break;
            case kVkDown:
                text += 'D';
                break;
            case kVkColon:
                text += ':';
                break;
            default:
                // Relies on the ten digit codes being consecutive: kVkDigit0 + 7 becomes '7'.
                if (key >= kVkDigit0 && key <= kVkDigit0 + 9) {
                    text += static_cast<char>('0' + key - kVkDigit0);
                } else {
                    // A code without a name here stays visible as its decimal number, as in
                    // "<300>".
                    text += "<" + std::to_string(key) + ">";
                }
        }
    }
    return text;
}

}  // namespace kavrel::testing
