#!/usr/bin/env bash
# Builds the libraries the web build links, for wasm, from Debian's own source packages: SDL2, Bullet
# and SQLite (the same versions the desktop build links), plus the compiled parts of the header
# libraries (stb, tinygltf). Built once into a cache folder keyed by those versions and the compiler's;
# later runs only print the folder. Usage: scripts/web-deps.sh   (prints the prefix on stdout)
#
# The source index needs a deb-src entry the machine may not have: it is derived from the machine's
# configured Debian sources (same URIs, suites and keys) into a private apt state folder, so the
# system's apt setup is left as it is and no mirror address lives in the repo. Older builds of other
# versions stay in the cache folder until removed by hand.
set -euo pipefail

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
version_of() { dpkg-query -W -f='${Version}' "$1"; }
emver=$(version_of emscripten)
sdl_ver=$(version_of libsdl2-dev)
bullet_ver=$(version_of libbullet-dev)
sqlite_ver=$(version_of libsqlite3-dev)
# The recipe (this script) is part of the key: a change to how they are built builds them again.
recipe=$(sha1sum "${BASH_SOURCE[0]}" | cut -c1-8)
key=$(printf 'em%s_sdl%s_bullet%s_sqlite%s_%s' "$emver" "$sdl_ver" "$bullet_ver" "$sqlite_ver" "$recipe" |
  tr -c 'A-Za-z0-9._\n-' '_')
cache="${BRIM_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brimstack/wasm-deps}"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs="${BRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
((jobs > 4)) && jobs=4
log() { echo "web-deps: $*" >&2; }
work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$prefix/include" "$prefix/lib"
start=$(date +%s)

# A deb-src twin of every configured Debian source of this release.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
python3 - "$codename" "$work/apt/sources.list" <<'PY'
import glob, sys
codename, out = sys.argv[1], sys.argv[2]
def ours(suite):
    return suite == codename or suite.startswith(codename + "-")
lines = []
for path in glob.glob("/etc/apt/sources.list.d/*.sources"):
    for stanza in open(path).read().split("\n\n"):
        f = {}
        for line in stanza.splitlines():
            if ":" in line and not line.startswith((" ", "#")):
                k, v = line.split(":", 1)
                f[k.strip().lower()] = v.strip()
        if "deb" not in f.get("types", "").split() or f.get("enabled", "yes") == "no":
            continue
        signed = f.get("signed-by", "")
        opt = f" [signed-by={signed}]" if signed and "\n" not in signed else ""
        for uri in f.get("uris", "").split():
            for suite in f.get("suites", "").split():
                if ours(suite):
                    lines.append(f"deb-src{opt} {uri} {suite} {f.get('components', 'main')}")
for path in ["/etc/apt/sources.list"] + glob.glob("/etc/apt/sources.list.d/*.list"):
    try:
        text = open(path).read()
    except OSError:
        continue
    for line in text.splitlines():
        parts = line.split("#", 1)[0].split()
        if not parts or parts[0] != "deb":
            continue
        rest = parts[1:]
        opt = ""
        if rest and rest[0].startswith("["):
            while rest and not rest[0].endswith("]"):
                opt += rest.pop(0) + " "
            opt += rest.pop(0)
            opt = " " + opt
        if len(rest) >= 2 and ours(rest[1]):
            lines.append("deb-src" + opt + " " + " ".join(rest))
if not lines:
    sys.exit("web-deps: no Debian source of release '%s' is configured in /etc/apt" % codename)
open(out, "w").write("\n".join(dict.fromkeys(lines)) + "\n")
PY
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache::Archives=$work/apt/archives" -o APT::Sandbox::User=root)
log "reading the source index"
apt-get "${apt_opts[@]}" -qq update >&2
fetch_source() {  # package, version wanted: that version when the index has it, else the newest
  (cd "$work" && { apt-get "${apt_opts[@]}" -qq source "$1=$2" >&2 2>/dev/null || apt-get "${apt_opts[@]}" -qq source "$1" >&2; })
}
fetch_source libsdl2 "$sdl_ver"
fetch_source bullet "$bullet_ver"
fetch_source sqlite3 "$sqlite_ver"

flags="-O2"
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

log "SDL2"
sdl_src=$(find "$work" -maxdepth 1 -type d -name 'libsdl2-*' | head -1)
emcmake cmake -S "$sdl_src" -B "$work/sdl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$flags" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >&2
cmake --build "$work/sdl-build" -j "$jobs" >&2
cmake --install "$work/sdl-build" >&2

log "Bullet"
bullet_src=$(find "$work" -maxdepth 1 -type d -name 'bullet-*' | head -1)
emcmake cmake -S "$bullet_src" -B "$work/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$flags" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_PYBULLET=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_SHARED_LIBS=OFF \
  -DINSTALL_LIBS=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF >&2
cmake --build "$work/bullet-build" -j "$jobs" --target BulletDynamics BulletCollision LinearMath >&2
mkdir -p "$prefix/include/bullet"
(cd "$bullet_src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
find "$work/bullet-build" -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' -o -name 'libLinearMath.a' |
  xargs -I{} cp {} "$prefix/lib/"

log "SQLite"
sqlite_src=$(find "$work" -maxdepth 1 -type d -name 'sqlite3-*' | head -1)
mkdir -p "$work/sqlite-build"
(cd "$work/sqlite-build" && "$sqlite_src/configure" >/dev/null && make sqlite3.c >/dev/null) >&2
emcc $flags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$work/sqlite-build/sqlite3.c" \
  -o "$work/sqlite-build/sqlite3.o" >&2
emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite-build/sqlite3.o"
cp "$work/sqlite-build/sqlite3.h" "$prefix/include/"

log "stb and tinygltf"
cat >"$work/header_libs.cpp" <<'CPP'
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>
CPP
# Only these folders of /usr/include: the rest of it is the desktop's C library.
mkdir -p "$prefix/include/headers"
for h in nlohmann glm fmt stb fast_float tiny_gltf.h; do
  ln -sfn "/usr/include/$h" "$prefix/include/headers/$h"
done
em++ $flags -std=c++17 -I"$prefix/include/headers" -I"$prefix/include/headers/stb" -c "$work/header_libs.cpp" \
  -o "$work/header_libs.o" >&2
emar rcs "$prefix/lib/libheaderlibs.a" "$work/header_libs.o"

touch "$prefix/.complete"
rm -rf "$work"
log "built in $(($(date +%s) - start)) s into $prefix"
echo "$prefix"
