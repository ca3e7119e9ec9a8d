#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kavrel {

// kavrel-tool quantise TAPS --quarter-ms N [--by tempo|shortest] [--minimum-note 16|8|4|2]:
// the note lengths the analysis gives tap times in ms (one a line, as the timing column holds
// them), one length in sixteenths a line. `args` follow "quantise"; TAPS "-" reads `in`.
// Returns 0, or 2 with a message on `err` for bad input.
int runQuantise(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace kavrel
