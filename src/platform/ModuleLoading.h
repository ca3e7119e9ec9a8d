#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace kavrel {

// The files to try for the module `fileName`: beside the program's own file first (where an
// installation puts it), then `builtPath`, where the build made it, so that a copied binary
// still finds it.
std::vector<std::string> moduleCandidates(const char* fileName, const char* builtPath);

// The first of `candidates` that loads and holds every one of `symbols`, kept open for the
// rest of the process: their addresses in the order asked, or none, and then `errors` says
// why for each file tried.
struct LoadedModule {
    std::vector<void*> symbols;
    std::string errors;

    bool loaded() const { return !symbols.empty(); }
};
LoadedModule loadModule(const std::vector<std::string>& candidates,
                        std::initializer_list<const char*> symbols, const char* whatItIs);

}  // namespace kavrel
