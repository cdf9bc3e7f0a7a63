// Libraries opened when first needed instead of at process start: a headless run then never maps the
// window's, the GL context's or the sound device's libraries (and the dozens they bring along).
// Each user keeps a table of the entry points it calls, filled here once.
#pragma once

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <string>

namespace engine {

#ifndef __EMSCRIPTEN__
// Opens a library by its file name (the loader's search path); null, with the loader's reason in
// `error`, when it cannot be opened. The library stays open for the process.
inline void* OpenSharedLibrary(const char* file, std::string& error) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = std::string(file) + " cannot be loaded: " + (why ? why : "unknown reason");
    }
    return handle;
}

// A library the process has already loaded (as a dependency of one opened above); null otherwise.
inline void* LoadedSharedLibrary(const char* file) {
    return dlopen(file, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
}

// Sets `slot` to the library's entry point `name`; false, with the reason appended to `error`, when
// it has none (a library too old for the game).
template <class Fn>
bool BindEntryPoint(void* handle, const char* name, Fn& slot, std::string& error) {
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (slot)
        return true;
    error += (error.empty() ? "missing " : ", ") + std::string(name);
    return false;
}
#endif

}  // namespace engine
