// The GL API the renderer is written against, and only the renderer includes it: GL 3.3 core or
// GLES 3.0 through libepoxy on the desktop, WebGL2 (the GLES 3.0 headers) on the web.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
