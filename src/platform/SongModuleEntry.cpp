// Built into the song module only: what the program looks up once it has loaded it.
#include "SongModuleEntry.h"

#include <type_traits>

#include "SystemSongBackend.h"

extern "C" {

__attribute__((visibility("default"))) kavrel::SongBackend* kavrelMakeSongBackend() {
    return new kavrel::SystemSongBackend();
}

}  // extern "C"

// The program finds it by this name; the type must match what it calls.
static_assert(std::is_same_v<decltype(&kavrelMakeSongBackend), kavrel::MakeSongBackend>);
