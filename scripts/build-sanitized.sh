#!/usr/bin/env bash
# Configures and builds the checking build into ./build-sanitize: Debug, so the
# framework's assertions and leak detector are on, with AddressSanitizer and
# UndefinedBehaviorSanitizer. The benchmark program is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KESTROVA_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=${KESTROVA_JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --parallel "$jobs" "$@"
