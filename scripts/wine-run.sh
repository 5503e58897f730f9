#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, never in the user's own Wine
# prefix: in WINEPREFIX when that is set, otherwise in a Wine prefix made for
# this one run below "wine-prefixes" of the build folder and removed when the
# program ends. So every test program starts from an empty user profile, as
# the Linux ones start from an empty home.
set -euo pipefail

# Wine links the Windows user's Documents and similar folders to folders of
# the Unix home: give it a home inside the prefix, so that nothing a Windows
# program writes leaves the prefix.
prepare_prefix() {
    export WINEPREFIX
    export HOME="$WINEPREFIX/unix-home"
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CONFIG_DIRS XDG_DOCUMENTS_DIR
    mkdir -p "$HOME"
    export WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko installers: nothing here needs them.
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init >/dev/null 2>&1
        wineserver --wait
    fi

    # Files a caller has for the Windows user's roaming application-data
    # folder (KESTROVA_ROAMING_FILES: a folder whose contents go there).
    if [ -n "${KESTROVA_ROAMING_FILES:-}" ]; then
        local roaming="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
        mkdir -p "$roaming"
        cp -R "$KESTROVA_ROAMING_FILES/." "$roaming/"
    fi
}

# Tells a waiting caller (KESTROVA_STARTED_FILE) that the program starts now.
mark_start() {
    if [ -n "${KESTROVA_STARTED_FILE:-}" ]; then
        touch "$KESTROVA_STARTED_FILE"
    fi
}

if [ -n "${WINEPREFIX:-}" ]; then
    prepare_prefix
    mark_start
    exec wine "$@"
fi

build_dir=${KESTROVA_WINDOWS_BUILD_DIR:-build-windows}
case "$build_dir" in
    /*) ;;
    *) build_dir="$(cd "$(dirname "$0")/.." && pwd)/$build_dir" ;;
esac
mkdir -p "$build_dir/wine-prefixes"
WINEPREFIX=$(mktemp -d "$build_dir/wine-prefixes/prefix-XXXXXX")

cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

prepare_prefix

# A stop asked of this runner (a test's time-out, the start check) stops the
# program.
mark_start
wine "$@" &
child=$!
trap 'kill "$child" 2>/dev/null || true' TERM INT
status=0
wait "$child" || status=$?
if kill -0 "$child" 2>/dev/null; then
    wait "$child" || status=$?
fi
exit "$status"
