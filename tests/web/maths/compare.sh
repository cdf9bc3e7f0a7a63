#!/usr/bin/env bash
# Compares the desktop's C maths library with the web build's, value by value, and the runtime's own
# functions (engine/core/Math) as the two builds compile them: builds outputs.cpp with the desktop
# compiler and with Emscripten (run under node), and prints, per function, how many of its inputs give
# other bits and the first such input's two results.
# Usage: tests/web/maths/compare.sh   (needs g++, em++ and node: scripts/web.sh installs them)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
repo=$(cd "$here/../../.." && pwd)
# The web build's GLM (header-only, from the wasm dependencies' folder that scripts/web.sh makes).
web_headers=$(ls -d "$HOME"/.cache/brimstack/wasm-deps/*/include/headers 2>/dev/null | head -1)
if [ -z "$web_headers" ]; then
  echo "no wasm dependencies' headers: run scripts/web.sh --build-only first" >&2
  exit 1
fi
# The flags the project builds with (-O3 as its Release builds, no contraction).
flags=(-std=c++20 -O3 -ffp-contract=off -fno-fast-math -DBRIM_OWN_MATHS -I"$repo")
g++ "${flags[@]}" "$here/outputs.cpp" "$repo/engine/core/Math.cpp" -o "$work/native"
em++ "${flags[@]}" -isystem "$web_headers" "$repo/engine/core/Math.cpp" -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 "$here/outputs.cpp" -o "$work/web.js"
"$work/native" "$work/native.bin"
# (one file: this emscripten would fetch a separate .wasm with a node that cannot fetch files)
node "$work/web.js" "$work/web.bin" 2> >(tail -c 2000 >&2)
python3 - "$work/native.bin" "$work/web.bin" <<'PY'
import struct, sys

def read(path):
    data, at, out = open(path, "rb").read(), 0, {}
    while at < len(data):
        name = data[at:at + 16].rstrip(b"\0").decode()
        width, n = struct.unpack_from("<II", data, at + 16)
        at += 24
        out[name] = (width, data[at:at + width * n], data[at + width * n:at + 2 * width * n])
        at += 2 * width * n
    return out

TWO = {"atan2f", "powf", "atan2", "pow"}
native, web = read(sys.argv[1]), read(sys.argv[2])
differ = 0
for name, (width, a, inputs) in native.items():
    b = web[name][1]
    code = "<f" if width == 4 else "<d"
    n = len(a) // width
    bad = [i for i in range(n) if a[i * width:(i + 1) * width] != b[i * width:(i + 1) * width]]
    if bad:
        differ += 1
        i = bad[0]
        x = struct.unpack_from(code, a, i * width)[0]
        y = struct.unpack_from(code, b, i * width)[0]
        arg = struct.unpack_from(code, inputs, i * width)[0]
        print(f"{name:12} {len(bad):6} of {n} differ; e.g. ({arg!r}{', ...' if name in TWO else ''}): "
              f"desktop {x!r}, web {y!r}")
    else:
        print(f"{name:12}      0 of {n} differ")
print(f"{differ} of {len(native)} functions differ somewhere")
PY
