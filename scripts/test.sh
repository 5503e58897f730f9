#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests: first the
# Release build, then the checking build (sanitizers, framework assertions and
# leak detector on). Fails when either fails.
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

exit $status
