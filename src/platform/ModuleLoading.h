#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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
                        const std::vector<const char*>& symbols, const char* whatItIs);

// A backend made from a module's entry points the first time anyone asks for it, under a
// lock: the module loads once, and only when it is needed; after a failed load every ask gets
// nothing, and failure() says why.
template <typename Backend>
class BackendFromModule {
  public:
    BackendFromModule(std::vector<std::string> candidates,
                      std::initializer_list<const char*> entryPoints, const char* whatItIs)
        : candidates_(std::move(candidates)), entryPoints_(entryPoints), whatItIs_(whatItIs) {}

    // `make` is given the entry points' addresses in the order named, and calls them as what
    // they are.
    template <typename Make>
    Backend* get(Make make) {
        std::lock_guard lock(mutex_);
        if (!tried_) {
            tried_ = true;
            const LoadedModule module = loadModule(candidates_, entryPoints_, whatItIs_);
            if (module.loaded()) {
                backend_.reset(make(module.symbols));
            } else {
                failure_ = module.errors.empty() ? std::string("no file to load ") + whatItIs_
                                                 : module.errors;
            }
        }
        return backend_.get();
    }

    std::string failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }

    bool isLoaded() const {
        std::lock_guard lock(mutex_);
        return backend_ != nullptr;
    }

  private:
    const std::vector<std::string> candidates_;
    const std::vector<const char*> entryPoints_;
    const char* const whatItIs_;
    mutable std::mutex mutex_;
    bool tried_ = false;
    std::unique_ptr<Backend> backend_;
    std::string failure_;
};

}  // namespace kavrel
