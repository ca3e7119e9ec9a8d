#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kavrel {

// kavrel-tool: works on phrase files from the command line. `args` are the arguments after
// the program's name. Prints results to `out` and problems to `err`; returns the exit status
// (0 done, 2 bad input: usage, a missing or malformed file, an unknown phrase).
int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kavrel
