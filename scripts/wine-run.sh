#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine. The Wine prefix is WINEPREFIX
# when set, otherwise "wine-prefix" in the current build folder; never the
# user's own. scripts/test-windows.sh makes a fresh one for every test run.
set -euo pipefail

if [ -z "${WINEPREFIX:-}" ]; then
    build_dir=${KESTROVA_WINDOWS_BUILD_DIR:-build-windows}
    case "$build_dir" in
        /*) ;;
        *) build_dir="$(cd "$(dirname "$0")/.." && pwd)/$build_dir" ;;
    esac
    WINEPREFIX="$build_dir/wine-prefix"
fi
export WINEPREFIX
# Wine links the Windows user's Documents and similar folders to folders of
# the Unix home: give it a home inside the prefix, so that nothing a Windows
# program writes leaves the prefix.
export HOME="$WINEPREFIX/unix-home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi

exec wine "$@"
