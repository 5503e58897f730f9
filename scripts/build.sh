#!/usr/bin/env bash
# Configures and builds every target (Release) into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KESTROVA_BUILD_DIR:-build}
jobs=${KESTROVA_JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$jobs" "$@"
