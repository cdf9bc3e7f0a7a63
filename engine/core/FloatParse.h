// Floating-point parsing as std::from_chars does it (no locale, no leading space or '+', the whole
// shortest round trip). The web build's C++ library has no floating-point from_chars, so there the
// same parse comes from the header-only fast_float.
#pragma once

#include <charconv>

#ifdef __EMSCRIPTEN__
#include <fast_float/fast_float.h>
#endif

namespace engine {

inline std::from_chars_result ParseFloat(const char* first, const char* last, float& value) {
#ifdef __EMSCRIPTEN__
    fast_float::from_chars_result r = fast_float::from_chars(first, last, value);
    return {r.ptr, r.ec};
#else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace engine
