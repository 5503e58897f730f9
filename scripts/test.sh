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

# A failing run's output is long: its findings are listed again at the end.
summarise_failures() {
    local log="$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    echo "== findings in $1 =="
    grep -a -n -E -A6 '^\[  FAILED  \] [A-Za-z]|: Failure$|Sanitizer|runtime error|JUCE Assertion|Leaked objects|Test Failed|Timeout' "$log" | head -n 120 || true
}

release_dir=${KESTROVA_BUILD_DIR:-build}
sanitize_dir=${KESTROVA_SANITIZE_BUILD_DIR:-build-sanitize}
windows_dir=${KESTROVA_WINDOWS_BUILD_DIR:-build-windows}
failed_dirs=()

scripts/build.sh
run_tests "$release_dir" || failed_dirs+=("$release_dir")

scripts/build-sanitized.sh
run_tests "$sanitize_dir" || failed_dirs+=("$sanitize_dir")

if [ "${KESTROVA_WINDOWS:-1}" != 0 ]; then
    scripts/build-windows.sh
    scripts/test-windows.sh || failed_dirs+=("$windows_dir")
fi

for dir in "${failed_dirs[@]}"; do
    summarise_failures "$dir"
done

[ ${#failed_dirs[@]} -eq 0 ]
