#!/usr/bin/env bash
# The browser test of the web build: builds the page (scripts/web.sh --build-only), installs Debian's
# chromium and the test's npm packages (package.json / package-lock.json), and runs tests/web in headless
# chromium with software WebGL2. Needs the desktop build (build/ci) for the autopilot comparison;
# scripts/test.sh runs it after the suite. Figures land in build/web-report.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(chromium fonts-dejavu-core)
command -v npm >/dev/null || packages+=(npm)
. scripts/packages.sh
install_packages web-test "${packages[@]}"

scripts/web.sh --build-only
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error >&2
fi
export BRIM_NATIVE_EXE="${BRIM_NATIVE_EXE:-build/ci/app/brimstack}"
node --test tests/web/
