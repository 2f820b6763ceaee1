#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Signals from outside while a host child runs, in a real terminal: SIGTERM,
# SIGHUP and SIGINT sent to quorlix-install are passed on to the child, which
# is gone when the installer ends with 128 + n, the terminal's modes as they
# were; a child that ignores the signal is killed after its grace time. The
# child is the terminal's foreground while it runs: it reads the keyboard,
# and a Ctrl-C typed there ends the child only, the installation goes on.
#   child_signals.sh QUORLIX_INSTALL
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

installer=$(realpath "$1")
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"

# archive_folder CASE BODY: a folder whose archive notes its pid, then runs
# BODY.
archive_folder() {
    mkdir -p "$work/$1.dir"
    printf '#!/bin/sh\necho $$ >"%s"\n%s\n' "$work/$1.child" "$2" >"$work/$1.dir/vortalin.095"
    chmod 755 "$work/$1.dir/vortalin.095"
}

# to_the_archive CASE: through both pauses and Y, until the archive runs.
to_the_archive() {
    to_question "$1"
    tmux_ send-keys -t "$1" y
    wait_file "$work/$1.child"
}

child_gone() {
    local child
    child=$(cat "$work/$1.child")
    for _ in $(seq 300); do
        kill -0 "$child" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "$1: the child $child still runs after the installer ended"
}

# Signal, whether the child ignores it, the installer's status.
cases=(
    "TERM plain 143"
    "HUP plain 129"
    "INT plain 130"
    "TERM ignored 143"
)
for entry in "${cases[@]}"; do
    read -r signal kind expected <<<"$entry"
    name=signal-$signal-$kind
    body='sleep 30 & wait'
    [[ $kind == plain ]] || body="trap '' $signal"'; while :; do sleep 1; done'
    archive_folder "$name" "$body"
    start_case "$name" "$work/$name.dir"
    to_the_archive "$name"
    kill -"$signal" "$(cat "$work/$name.pid")"
    wait_file "$work/$name.status"
    [[ $(cat "$work/$name.status") == "$expected" ]] ||
        fail "$name: status $(cat "$work/$name.status"), not $expected"
    child_gone "$name"
    same_modes "$name"
done

# The keyboard is the child's while it runs.
name=keyboard
archive_folder "$name" 'read line; echo "$line" >answer; sleep 30'
start_case "$name" "$work/$name.dir"
to_the_archive "$name"
tmux_ send-keys -t "$name" "an answer" Enter
wait_file "$work/$name.dir/answer"
[[ $(cat "$work/$name.dir/answer") == "an answer" ]] || fail "$name: the child read the wrong line"
tmux_ send-keys -t "$name" C-c
wait_file "$work/$name.status"
[[ $(cat "$work/$name.status") == 0 ]] ||
    fail "$name: a Ctrl-C for the child ended the installer with $(cat "$work/$name.status")"
child_gone "$name"
same_modes "$name"
echo "PASS"
