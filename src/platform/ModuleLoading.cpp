/*
 * Lists the paths where a module may lie, then opens them in turn until one yields every symbol
 * asked for. The list's order is the order of trial. Each file that fails adds its reason to one
 * string, joined by "; ".
 */
#include "ModuleLoading.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kavrel {

std::vector<std::string> moduleCandidates(const char* fileName, const char* builtPath) {
    std::vector<std::string> result;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        result.push_back((program.parent_path() / fileName).string());
    }
    // When the link can't be read, the built path is the only candidate; when both paths are
    // equal, it is tried once.
    if (result.empty() || result.front() != builtPath) {
        result.emplace_back(builtPath);
    }
    return result;
}

LoadedModule loadModule(const std::vector<std::string>& candidates,
                        const std::vector<const char*>& symbols, const char* whatItIs) {
    LoadedModule result;
    for (const std::string& path : candidates) {
        // RTLD_NOW makes an unresolved dependency fail here, where the next candidate can still be
        // tried, not at a later call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            result.errors += (result.errors.empty() ? "" : "; ") + std::string(dlerror());
            continue;
        }
        std::vector<void*> found;
        for (const char* symbol : symbols) {
            if (void* address = dlsym(handle, symbol)) {
                found.push_back(address);
            }
        }
        if (found.size() == symbols.size()) {
            result.symbols = std::move(found);  // the handle stays open for the rest of the process
            return result;
        }
        result.errors += (result.errors.empty() ? "" : "; ") + path + ": not " + whatItIs;
        dlclose(handle);
    }
    return result;
}

}  // namespace kavrel
