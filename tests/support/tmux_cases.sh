# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the tests that run quorlix-install in a real terminal: a tmux
# server of the test's own (tmux_server.sh), one session at 80x25 per case,
# and waiting for what the pane shows, and fail(). Needs $installer; sets
# $work, a temporary folder removed with the server on exit (or keeps the
# caller's $work).
# shellcheck shell=bash

# shellcheck source-path=SCRIPTDIR source=tmux_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_server.sh"

# run.sh CASE FOLDER: in FOLDER, the terminal's modes before, the installer
# (its pid kept in CASE.pid), its status and the modes after, each in $work.
cat >"$work/run.sh" <<'SCRIPT'
dir=$1 case=$2 installer=$3 folder=$4
cd "$folder"
stty -a >"$dir/$case.before"
status=0
bash -c 'echo $$ >"$1"; exec "$2" --drive C=.' pid "$dir/$case.pid" "$installer" || status=$?
stty -a >"$dir/$case.after"
echo "$status" >"$dir/$case.status"
sleep 60
SCRIPT

# start_case CASE FOLDER: the installer on FOLDER in a new session CASE.
start_case() {
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$1" bash "$work/run.sh" "$work" "$1" "$installer" "$2"
    tmux_ set-option -t "$1" status off >/dev/null
}

# wait_for CASE TEXT: until the pane shows TEXT; the screen is kept in
# $work/CASE.screen.
wait_for() {
    for _ in $(seq 300); do
        tmux_ capture-pane -p -t "$1" >"$work/$1.screen"
        grep -qF -- "$2" "$work/$1.screen" && return 0
        sleep 0.1
    done
    cat "$work/$1.screen" >&2
    fail "$1: the terminal never showed \"$2\""
}

# wait_file FILE: until FILE is there and not empty.
wait_file() {
    for _ in $(seq 300); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 never appeared"
}

# to_question CASE: through both pauses (a space each) until the installer
# asks whether to go on.
to_question() {
    wait_for "$1" "Strike a key when ready . . ."
    tmux_ send-keys -t "$1" Space
    wait_for "$1" "must be installed before you can use it"
    tmux_ send-keys -t "$1" Space
    wait_for "$1" "installation?  Y/N"
}

# same_modes CASE: the terminal's modes after the run are those before it.
same_modes() {
    diff "$work/$1.before" "$work/$1.after" >&2 || fail "$1: the terminal's modes changed"
}
