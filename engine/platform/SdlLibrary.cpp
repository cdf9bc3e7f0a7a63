// The table itself: here the names stay SDL's own.
#define BRIM_SDL_NO_CALL_MACROS
#include "engine/platform/SdlLibrary.h"

#include "engine/core/SharedLibrary.h"

#ifndef __EMSCRIPTEN__  // the page build links the library and calls it directly

namespace engine::sdl {

namespace {
struct Loaded {
    Functions functions;
    std::string error;  // empty once every entry point is there
};

const Loaded& Open() {
    static const Loaded loaded = [] {
        Loaded l;
        void* handle = OpenSharedLibrary("libSDL2-2.0.so.0", l.error);
        if (!handle)
            return l;
        std::string missing;
#define BRIM_SDL_BIND(name) BindEntryPoint(handle, #name, l.functions.name, missing);
        BRIM_SDL_FUNCTIONS(BRIM_SDL_BIND)
#undef BRIM_SDL_BIND
        if (!missing.empty())
            l.error = "libSDL2-2.0.so.0 is too old for the game (" + missing + ")";
        return l;
    }();
    return loaded;
}
}  // namespace

bool Load(std::string& error) {
    const Loaded& l = Open();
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
