#!/usr/bin/env bash
# Starts the standalone program (the command line given: the program, or a
# runner and the program) in a home of its own, lets it run for a few seconds
# and checks that it is still alive. Needs an X display (Xvfb will do).
set -u

HOME=$(mktemp -d)
export HOME
temporary_home=$HOME
trap 'rm -rf -- "$temporary_home"' EXIT
unset XDG_CONFIG_HOME
# The window-scale file common to all users goes below the system's
# configuration folder: keep it inside the temporary home too.
export XDG_CONFIG_DIRS="$HOME/system-config"

# The update check has been done today: the program must not ask the maker's
# update server from a test.
gate="$HOME/.config/Orvandt Tonwerk/Kestrova"
mkdir -p "$gate"
printf '%d:::%d' "$(( 10#$(date +%j) - 1 ))" "$(( $(date +%Y) - 1900 ))" > "$gate/UpdateSettings.ini"

# A settings file the shell must not read (its text is not UTF-8), where the
# shell looks for it on Linux and (below the roaming folder) on Windows: the
# program puts it aside, bytes and all, before its shell starts. Only a program
# run directly leaves it where this script can look.
settings="$HOME/.config/Kestrova.settings"
mkdir -p "$HOME/.config/Kestrova"
printf '<PROPERTIES><VALUE name="shouldMuteInput" val="\xf1\x19&\xbb"/></PROPERTIES>\n' > "$settings"
cp "$settings" "$HOME/.config/Kestrova/Kestrova.settings"
cp "$settings" "$HOME/refused.settings"

# A runner (Wine) copies these into the roaming application-data folder of
# the Windows user it makes.
export KESTROVA_ROAMING_FILES="$HOME/.config"

# A runner (Wine) may first have to set itself up: it touches this file when it
# starts the program, and the few seconds count from then.
started="$HOME/program-started"
export KESTROVA_STARTED_FILE="$started"

"$@" &
pid=$!
if [ $# -gt 1 ]; then
    while [ ! -e "$started" ] && kill -0 "$pid" 2>/dev/null; do
        sleep 1
    done
fi
sleep 4

if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    if [ $# -eq 1 ] && ! cmp -s "$HOME/refused.settings" "$settings.damaged"; then
        echo "the refused settings file was not put aside with its bytes"
        echo "0 passed, 1 failed"
        exit 1
    fi
    echo "1 passed, 0 failed"
    exit 0
fi

wait "$pid"
echo "the standalone program exited early with status $?"
echo "0 passed, 1 failed"
exit 1
