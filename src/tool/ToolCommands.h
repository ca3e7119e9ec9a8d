#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kavrel {

// kavrel-tool's exit statuses.
inline constexpr int kToolDone = 0;
inline constexpr int kToolWriteFailed = 1;  // the output could not be written
inline constexpr int kToolBadInput = 2;     // usage, a missing or malformed file, a phrase that
                                            // is not there or cannot be exported

struct SongToolBackends;

// kavrel-tool: works on phrase files from the command line. `args` are the arguments after
// the program's name; the file "-" is read from `in`, "-o -" writes to `out`. Prints results
// to `out` and its messages (in Japanese, as the window's) to `err`; returns the exit status.
int runTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err);

// The same with the song commands hearing songs through `backends`.
int runTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const SongToolBackends& backends);

// The same with standard input as `in`.
int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kavrel
