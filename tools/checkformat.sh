#!/usr/bin/env bash
# Fails (status 1) when a C++ source under version control differs from what clang-format 14 makes of it
# (.clang-format at the root), naming the files. scripts/setup.sh installs clang-format-14.
#     tools/checkformat.sh          # check
#     tools/checkformat.sh --fix    # format the files in place
set -euo pipefail
cd "$(dirname "$0")/.."

tool=clang-format-14
command -v "$tool" >/dev/null || tool=clang-format
if ! "$tool" --version | grep -q "version 14\."; then
  echo "checkformat: clang-format 14 is needed (got: $("$tool" --version))" >&2
  exit 2
fi

mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--fix" ]; then
  "$tool" -i "${files[@]}"
  exit 0
fi

# One run over every file; its complaints name file:line:col.
if ! out=$("$tool" --dry-run --Werror "${files[@]}" 2>&1); then
  echo "checkformat: these files differ from clang-format's layout (tools/checkformat.sh --fix):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$out" | cut -d: -f1 | sort -u | sed 's/^/    /' >&2
  exit 1
fi
echo "checkformat: ${#files[@]} files formatted"
