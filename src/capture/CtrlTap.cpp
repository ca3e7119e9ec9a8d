/*
 * Holds back at most one tap; ctrlDown and ctrlUp hand it out while replacing or clearing it, so
 * no press is returned twice.
 */
#include "CtrlTap.h"

#include <utility>

namespace kavrel {

std::optional<uint32_t> CtrlTap::ctrlDown(uint32_t tick) {
    held_ = true;
    return std::exchange(pending_, tick);
}

std::optional<uint32_t> CtrlTap::ctrlUp() {
    held_ = false;
    return std::exchange(pending_, std::nullopt);
}

bool CtrlTap::otherKeyDown() {
    pending_.reset();
    return held_;
}

void CtrlTap::reset() {
    held_ = false;
    pending_.reset();
}

}  // namespace kavrel
