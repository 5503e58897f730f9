#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests: the Linux
# build's, then the Windows build's under Wine (KESTROVA_WINDOWS=0 leaves the
# Windows build out).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

build_dir=${KESTROVA_BUILD_DIR:-build}
run=(ctest --test-dir "$build_dir" --output-on-failure)
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a "${run[@]}")
fi
"${run[@]}"

if [ "${KESTROVA_WINDOWS:-1}" != 0 ]; then
    scripts/build-windows.sh
    scripts/test-windows.sh
fi
