#pragma once

#include <string>
#include <vector>

#include "MidiModuleEntry.h"
#include "ModuleLoading.h"
#include "output/OutputError.h"

namespace kavrel {

// The MIDI module, loaded the first time something needs it and kept for the rest of the
// process. Any thread may ask for it.
class MidiModule {
  public:
    struct Entries {
        MakeSystemMidiOutput makeOutput = nullptr;
        PreparePlayerThread preparePlayerThread = nullptr;
        MakeSoundOutput makeSoundOutput = nullptr;
    };

    // Tries the files in `candidates` in order.
    explicit MidiModule(std::vector<std::string> candidates);

    // Beside the program's own file first (where an installation puts it), then where the build
    // made it, so that a copied binary still finds it.
    static std::vector<std::string> besideProgram();

    // Loads on the first call; nothing when no candidate loads, and failure() says why.
    const Entries* load();
    OutputError failure() const;
    bool isLoaded() const;

  private:
    const std::string firstCandidate_;
    BackendFromModule<const Entries> module_;
};

}  // namespace kavrel
