#pragma once

#include <string>
#include <vector>

namespace kavrel {

// What `chosen` comes to among `available`: itself while it is offered, otherwise the default
// (the first offered); empty when nothing is offered.
std::string pickDestination(const std::vector<std::string>& available, const std::string& chosen);

// The destinations a MIDI output offers (a synthesizer, the system's ports) and the user's
// choice among them. The window thread lists and chooses while the opener's thread opens.
class OutputDestinations {
  public:
    virtual ~OutputDestinations() = default;

    // What the user can choose from right now, in the order shown; asks the system each time.
    virtual std::vector<std::string> destinations() = 0;
    // The destination opens use from now on; empty for the default.
    virtual void choose(std::string destination) = 0;
    virtual std::string chosen() const = 0;
    // What the default is most likely called, known without asking the system (which can be
    // slow); empty when only a listing tells.
    virtual std::string presumedDefault() const { return {}; }

    // What an open would use now.
    std::string effectiveDestination() { return pickDestination(destinations(), chosen()); }
};

}  // namespace kavrel
