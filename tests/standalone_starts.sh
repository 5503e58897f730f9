#!/usr/bin/env bash
# Starts the standalone program in a home of its own, lets it run for a few
# seconds and checks that it is still alive. Needs an X display (Xvfb will do).
set -u
program=$1

HOME=$(mktemp -d)
export HOME
unset XDG_CONFIG_HOME
# The window-scale file common to all users goes below the system's
# configuration folder: keep it inside the temporary home too.
export XDG_CONFIG_DIRS="$HOME/system-config"

# The update check has been done today: the program must not ask the maker's
# update server from a test.
gate="$HOME/.config/Orvandt Tonwerk/Kestrova"
mkdir -p "$gate"
printf '%d:::%d' "$(( 10#$(date +%j) - 1 ))" "$(( $(date +%Y) - 1900 ))" > "$gate/UpdateSettings.ini"

"$program" &
pid=$!
sleep 4

if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    echo "1 passed, 0 failed"
    exit 0
fi

wait "$pid"
echo "the standalone program exited early with status $?"
echo "0 passed, 1 failed"
exit 1
