#!/usr/bin/env bash
# Runs all tests of the Windows build (scripts/build-windows.sh) under Wine.
# Every test program runs in a Wine prefix of its own, made for it and removed
# afterwards (scripts/wine-run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KESTROVA_WINDOWS_BUILD_DIR:-build-windows}
build_dir=$(cd "$build_dir" && pwd)
export KESTROVA_WINDOWS_BUILD_DIR="$build_dir"
unset WINEPREFIX

rm -rf "$build_dir/wine-prefixes"
trap 'rm -rf "$build_dir/wine-prefixes"' EXIT

run=(ctest --test-dir "$build_dir" --output-on-failure "$@")
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a "${run[@]}")
fi
"${run[@]}"
