// The table itself: here the names stay SDL's own.
#define BRIM_SDL_NO_CALL_MACROS
#include "engine/platform/SdlLibrary.h"

#include "engine/core/SharedLibrary.h"

#ifndef __EMSCRIPTEN__  // the page build links the library and calls it directly

namespace engine::sdl {

namespace {
const LibraryTable<Functions>& Open() {
    static const LibraryTable<Functions> loaded = OpenLibraryTable<Functions>(
        "libSDL2-2.0.so.0", [](void* handle, Functions& functions, std::string& missing) {
#define BRIM_SDL_BIND(name) BindEntryPoint(handle, #name, functions.name, missing);
            BRIM_SDL_FUNCTIONS(BRIM_SDL_BIND)
#undef BRIM_SDL_BIND
        });
    return loaded;
}
}  // namespace

bool Load(std::string& error) {
    const LibraryTable<Functions>& l = Open();
    if (!l.error.empty()) {
        error = "the window library could not be opened: " + l.error;
        return false;
    }
    return true;
}

const Functions& Get() {
    return Open().functions;
}

}  // namespace engine::sdl

#endif
