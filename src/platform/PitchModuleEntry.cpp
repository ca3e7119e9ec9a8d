// Built into the pitch module only: what the program looks up once it has loaded it.
#include "PitchModuleEntry.h"

#include <type_traits>

#include "SystemPitchBackend.h"

extern "C" {

__attribute__((visibility("default"))) kavrel::PitchBackend* kavrelMakePitchBackend(
    const char* modelFolder) {
    return new kavrel::SystemPitchBackend(modelFolder ? modelFolder : "");
}

}  // extern "C"

// The program finds it by this name; the type must match what it calls.
static_assert(std::is_same_v<decltype(&kavrelMakePitchBackend), kavrel::MakePitchBackend>);
