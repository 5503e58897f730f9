#!/usr/bin/env bash
# Installs what is missing, builds the standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh --target Kestrova_Standalone

program="${KESTROVA_BUILD_DIR:-build}/Kestrova_artefacts/Release/Standalone/Kestrova"
if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY set: starting under a virtual X server." >&2
    exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
