# SPDX-License-Identifier: GPL-2.0-or-later
# For the tests that run one program in a real terminal (tmux at 80x25), type
# keys into it and read its screen, its exit status and the terminal's modes
# after it: what tmux_server.sh gives, and one session with helpers on it.
# shellcheck shell=bash

# shellcheck source-path=SCRIPTDIR source=tmux_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_server.sh"

# run.sh FOLDER STATUS MODES INPUT COMMAND...: COMMAND in FOLDER, its
# standard input a pipe from the file INPUT when INPUT is not empty; its
# status in STATUS, the terminal's modes after it in MODES, and the pane
# stays open so that its last screen can be read.
cat >"$work/run.sh" <<'SCRIPT'
folder=$1 status=$2 modes=$3 input=$4
shift 4
run() { if [ -n "$input" ]; then cat -- "$input" | "$@"; else "$@"; fi; }
cd "$folder" && run "$@"
echo $? >"$status"
stty -a >"$modes"
exec sleep 300
SCRIPT

# start_session [--piped FILE] NAME FOLDER COMMAND...: COMMAND in FOLDER in a
# new session NAME, with FILE piped to it; the helpers below act on it.
start_session() {
    local input=
    if [ "$1" = --piped ]; then
        input=$2
        shift 2
    fi
    session=$1
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$session" \
        bash "$work/run.sh" "$2" "$work/status" "$work/modes" "$input" "${@:3}"
}

screen() { tmux_ capture-pane -p -t "$session"; }

# wait_for TEXT [COUNT]: until the screen shows TEXT at least COUNT times (1).
wait_for() {
    local count=${2:-1}
    for _ in $(seq 200); do
        [ "$(screen | grep -c -F -- "$1")" -ge "$count" ] && return 0
        sleep 0.05
    done
    screen >&2
    fail "the screen never showed '$1' $count time(s)"
}

# ended_with STATUS WHAT: waits for the program to end; it must have ended
# with STATUS, and WHAT says what should have done it.
ended_with() {
    for _ in $(seq 200); do
        [ -s "$work/status" ] && break
        sleep 0.05
    done
    [ "$(cat "$work/status" 2>/dev/null)" = "$1" ] ||
        fail "$2 gave status '$(cat "$work/status" 2>/dev/null)', not $1"
}

# still_running WHAT: the program has not ended; WHAT would have ended it.
still_running() {
    [ ! -s "$work/status" ] || fail "$1 ended the program: status $(cat "$work/status")"
}

# modes_given_back: the terminal reads lines and echoes again after the run.
modes_given_back() {
    grep -q -- ' icanon' "$work/modes" && grep -q -- ' echo ' "$work/modes" ||
        fail "the terminal's modes were not given back: $(cat "$work/modes")"
}
