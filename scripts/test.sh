#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests: the Linux
# Release build's, the Linux checking build's (sanitizers, framework assertions
# and leak detector on), then the Windows build's under Wine
# (KESTROVA_WINDOWS=0 leaves the Windows build out). Fails when any fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

run_tests() {
    local run=(ctest --test-dir "$1" --output-on-failure)
    if [ -z "${DISPLAY:-}" ]; then
        run=(xvfb-run -a "${run[@]}")
    fi
    "${run[@]}"
}

status=0

scripts/build.sh
run_tests "${KESTROVA_BUILD_DIR:-build}" || status=1

scripts/build-sanitized.sh
run_tests "${KESTROVA_SANITIZE_BUILD_DIR:-build-sanitize}" || status=1

if [ "${KESTROVA_WINDOWS:-1}" != 0 ]; then
    scripts/build-windows.sh
    scripts/test-windows.sh || status=1
fi

exit $status
