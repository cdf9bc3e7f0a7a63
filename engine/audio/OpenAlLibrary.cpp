// The table itself: here the names stay OpenAL's own.
#define BRIM_AL_NO_CALL_MACROS
#include "engine/audio/OpenAlLibrary.h"

#include "engine/core/SharedLibrary.h"

#ifndef __EMSCRIPTEN__  // the page build links the library and calls it directly

namespace engine::openal {

namespace {
const LibraryTable<Functions>& Open() {
    static const LibraryTable<Functions> loaded = OpenLibraryTable<Functions>(
        "libopenal.so.1", [](void* handle, Functions& functions, std::string& missing) {
#define BRIM_AL_BIND(name) BindEntryPoint(handle, #name, functions.name, missing);
            BRIM_AL_FUNCTIONS(BRIM_AL_BIND)
#undef BRIM_AL_BIND
        });
    return loaded;
}
}  // namespace

bool Load(std::string& error) {
    const LibraryTable<Functions>& l = Open();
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
