/*
 * Resolves the user's choice against what is offered; names must match exactly, so a renamed
 * destination falls back to the first.
 */
#include "OutputDestinations.h"

#include <algorithm>

namespace kavrel {

std::string pickDestination(const std::vector<std::string>& available, const std::string& chosen) {
    if (std::find(available.begin(), available.end(), chosen) != available.end()) {
        return chosen;
    }
    return available.empty() ? std::string() : available.front();
}

}  // namespace kavrel
