#!/usr/bin/env bash
# Runs all tests of the Windows build (scripts/build-windows.sh) under Wine, in
# a Wine prefix made for this run and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KESTROVA_WINDOWS_BUILD_DIR:-build-windows}
build_dir=$(cd "$build_dir" && pwd)

WINEPREFIX="$build_dir/wine-prefix"
export WINEPREFIX
rm -rf "$WINEPREFIX"
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

run=(ctest --test-dir "$build_dir" --output-on-failure "$@")
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a "${run[@]}")
fi
"${run[@]}"
