# The web build (Emscripten, WebGL2 + wasm): the same targets the desktop build finds on the system,
# made from the wasm libraries scripts/web-deps.sh builds from Debian's source packages (BRIM_WEB_DEPS)
# and from Debian's header-only packages. Only what the game links is here: no tests, no benchmarks.
set(BRIM_WEB_DEPS "$ENV{BRIM_WEB_DEPS}" CACHE PATH "Prefix of the wasm libraries (scripts/web-deps.sh prints it)")
if(NOT EXISTS "${BRIM_WEB_DEPS}/.complete")
  message(FATAL_ERROR "No wasm libraries in '${BRIM_WEB_DEPS}': run scripts/web.sh (or scripts/web-deps.sh and "
                      "pass its output as BRIM_WEB_DEPS)")
endif()
set(BRIM_WEB_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page, its scripts and data go")

set(web_headers "${BRIM_WEB_DEPS}/include/headers")
set(web_lib "${BRIM_WEB_DEPS}/lib")

# brim_web_target(name [INCLUDES dir...] [LIBS file...] [DEFS def...] [LINK option...])
function(brim_web_target name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;DEFS;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${ARG_INCLUDES})
  endif()
  set(libs)
  foreach(l ${ARG_LIBS})
    list(APPEND libs "${web_lib}/${l}")
  endforeach()
  set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${libs} ${ARG_LINK})
  if(ARG_DEFS)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${ARG_DEFS})
  endif()
endfunction()

brim_web_target(PkgConfig::BULLET INCLUDES "${BRIM_WEB_DEPS}/include/bullet"
                LIBS libBulletDynamics.a libBulletCollision.a libLinearMath.a)
brim_web_target(SQLite::SQLite3 INCLUDES "${BRIM_WEB_DEPS}/include" LIBS libsqlite3.a)
brim_web_target(SDL2::SDL2 INCLUDES "${BRIM_WEB_DEPS}/include/SDL2" LIBS libSDL2.a)
brim_web_target(nlohmann_json::nlohmann_json INCLUDES "${web_headers}")
brim_web_target(glm::glm INCLUDES "${web_headers}")
brim_web_target(fmt::fmt INCLUDES "${web_headers}" DEFS FMT_HEADER_ONLY)
brim_web_target(PkgConfig::STB INCLUDES "${web_headers}/stb" LIBS libheaderlibs.a)
brim_web_target(TinyGLTF::TinyGLTF INCLUDES "${web_headers}" LIBS libheaderlibs.a)
brim_web_target(PkgConfig::OPENAL LINK -lopenal)
brim_web_target(PkgConfig::EPOXY)  # WebGL2 needs no loader
brim_web_target(Threads::Threads)  # the web build runs on the page's one thread

# Emscripten's libc++ 13 has coroutines only under std::experimental: a shim header brings them into std.
# Routines hand over by symmetric transfer, which needs wasm tail calls. Exceptions carry content errors.
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/engine/platform/web/compat")
add_compile_options(-mtail-call -fexceptions -Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)
add_link_options(-mtail-call -fexceptions)

# The desktop's optional extras (ALSA's and Xlib's error handlers) are looked up with pkg-config, which
# has nothing for wasm: on the web they are simply not found.
macro(pkg_check_modules prefix)
  set(${prefix}_FOUND FALSE)
endmacro()
