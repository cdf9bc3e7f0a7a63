#!/usr/bin/env bash
# The browser test of the web build: builds the page (scripts/web.sh --build-only), installs Debian's
# chromium and the test's npm packages (package.json / package-lock.json), and runs tests/web in headless
# chromium with software WebGL2. Needs the desktop build (build/ci) for the autopilot comparison;
# scripts/test.sh runs it after the suite. Figures land in build/web-report.json.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for p in chromium fonts-dejavu-core; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "web-test: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

scripts/web.sh --build-only
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error >&2
fi
export BRIM_NATIVE_EXE="${BRIM_NATIVE_EXE:-build/ci/app/brimstack}"
node --test tests/web/
