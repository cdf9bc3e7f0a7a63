// The table itself: here the names stay OpenAL's own.
#define BRIM_AL_NO_CALL_MACROS
#include "engine/audio/OpenAlLibrary.h"

#include "engine/core/SharedLibrary.h"

#ifndef __EMSCRIPTEN__  // the page build links the library and calls it directly

namespace engine::openal {

namespace {
struct Loaded {
    Functions functions;
    std::string error;  // empty once every entry point is there
};

const Loaded& Open() {
    static const Loaded loaded = [] {
        Loaded l;
        void* handle = OpenSharedLibrary("libopenal.so.1", l.error);
        if (!handle)
            return l;
        std::string missing;
#define BRIM_AL_BIND(name) BindEntryPoint(handle, #name, l.functions.name, missing);
        BRIM_AL_FUNCTIONS(BRIM_AL_BIND)
#undef BRIM_AL_BIND
        if (!missing.empty())
            l.error = "libopenal.so.1 is too old for the game (" + missing + ")";
        return l;
    }();
    return loaded;
}
}  // namespace

bool Load(std::string& error) {
    const Loaded& l = Open();
    if (!l.error.empty()) {
        error = l.error;
        return false;
    }
    return true;
}

const Functions& Get() {
    return Open().functions;
}

}  // namespace engine::openal

#endif
