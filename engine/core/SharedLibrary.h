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

// A library's table of entry points: `error` is empty once the library and every entry point are there.
template <class Functions>
struct LibraryTable {
    Functions functions;
    std::string error;
};

// Opens `file` and fills its table with bind(handle, functions, missing), which binds each entry point
// with BindEntryPoint.
template <class Functions, class Bind>
LibraryTable<Functions> OpenLibraryTable(const char* file, Bind bind) {
    LibraryTable<Functions> t;
    void* handle = OpenSharedLibrary(file, t.error);
    if (!handle)
        return t;
    std::string missing;
    bind(handle, t.functions, missing);
    if (!missing.empty())
        t.error = std::string(file) + " is too old for the game (" + missing + ")";
    return t;
}
#endif

}  // namespace engine
