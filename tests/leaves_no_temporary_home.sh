#!/usr/bin/env bash
# Runs each command given (separated by "--") with a temporary folder of its
# own and fails when anything is left in it afterwards: the test programs and
# the standalone check must remove the home folders they make.
set -u

status=0
run_one() {
    local folder
    folder=$(mktemp -d)
    TMPDIR="$folder" "$@" > /dev/null 2>&1
    local left
    left=$(ls -A "$folder")
    if [ -n "$left" ]; then
        echo "$1 left behind in its temporary folder: $left"
        status=1
    fi
    rm -rf -- "$folder"
}

command=()
for argument in "$@"; do
    if [ "$argument" = "--" ]; then
        [ ${#command[@]} -gt 0 ] && run_one "${command[@]}"
        command=()
    else
        command+=("$argument")
    fi
done
[ ${#command[@]} -gt 0 ] && run_one "${command[@]}"

if [ $status -eq 0 ]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
fi
exit $status
