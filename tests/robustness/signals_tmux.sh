#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-install in a real terminal, sent signals from outside at the first
# pause. It runs under a plain sh, which gives the terminal nothing back by
# itself, and the terminal's modes (stty -g of the pane's terminal) are
# compared before and after:
# - every signal that ends a process: status 128 + n, modes as they were;
# - SIGPIPE and SIGXFSZ: nothing happens, the dialogue goes on;
# - SIGTSTP, SIGTTIN, SIGTTOU: stopped with the modes given back; SIGCONT:
#   raw mode again and the screen drawn anew over what was written meanwhile.
#   signals_tmux.sh QUORLIX_INSTALL
set -euo pipefail

installer=$(realpath "$1")
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"
mkdir "$work/c"

# sh_run.sh DIR CASE INSTALLER: the installer under sh, its pid and status
# kept in DIR; no core files.
cat >"$work/sh_run.sh" <<'SCRIPT'
dir=$1 case=$2 installer=$3
cd "$dir/c"
ulimit -c 0
stty -g >"$dir/$case.before"
status=0
sh -c 'echo $$ >"$1"; exec "$2" --drive C=.' pid "$dir/$case.pid" "$installer" || status=$?
echo "$status" >"$dir/$case.status"
sleep 60
SCRIPT

# start_sh_case CASE: a pane of 80x25 running sh_run.sh, at the first pause.
start_sh_case() {
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$1" sh "$work/sh_run.sh" "$work" "$1" \
        "$installer"
    tmux_ set-option -t "$1" status off >/dev/null
    pane_tty "$1" >"$work/$1.tty"
    wait_for "$1" "Strike a key when ready . . ."
    wait_file "$work/$1.pid"
}
pane_tty() { tmux_ display -p -t "$1" '#{pane_tty}'; }
modes_now() { stty -F "$(cat "$work/$1.tty")" -g; }

expect_modes_as_before() {
    [ "$(modes_now "$1")" = "$(cat "$work/$1.before")" ] || fail "$1: the terminal's modes changed"
}

expect_status() {
    wait_file "$work/$1.status"
    [ "$(cat "$work/$1.status")" = "$2" ] || fail "$1: exit status $(cat "$work/$1.status"), not $2"
}

# wait_state CASE LETTER: until the installer's process state begins with
# LETTER (T: stopped, S: sleeping).
wait_state() {
    local pid
    pid=$(cat "$work/$1.pid")
    for _ in $(seq 300); do
        case $(ps -o stat= -p "$pid") in "$2"*) return 0 ;; esac
        sleep 0.1
    done
    fail "$1: the installer never reached state $2 ($(ps -o stat= -p "$pid"))"
}

# delivered CASE NAME: until signal NAME is no longer pending for the
# installer, which must still be there.
delivered() {
    local status=/proc/$(cat "$work/$1.pid")/status bit key value pending
    bit=$((1 << ($(kill -l "$2") - 1)))
    for _ in $(seq 300); do
        [ -r "$status" ] || fail "$1: the installer ended on SIG$2"
        pending=0
        while read -r key value; do
            case $key in SigPnd: | ShdPnd:) pending=$((pending | 0x$value)) ;; esac
        done <"$status"
        ((pending & bit)) || return 0
        sleep 0.1
    done
    fail "$1: SIG$2 was never delivered"
}

# finish_dialogue CASE: both pauses and N; status 0 and the modes given back.
finish_dialogue() {
    to_question "$1"
    tmux_ send-keys -t "$1" n
    expect_status "$1" 0
    expect_modes_as_before "$1"
}

# Every signal whose default action ends the process.
for name in HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 ALRM TERM XCPU VTALRM PROF SYS \
    RTMIN RTMAX; do
    case=end_$name
    start_sh_case "$case"
    [ "$(modes_now "$case")" != "$(cat "$work/$case.before")" ] || fail "$case: no raw mode"
    kill -s "$name" "$(cat "$work/$case.pid")"
    expect_status "$case" $((128 + $(kill -l "$name")))
    expect_modes_as_before "$case"
    tmux_ kill-session -t "$case"
done

# A signal about a failed write, sent from outside: nothing to fail.
for name in PIPE XFSZ; do
    case=write_$name
    start_sh_case "$case"
    kill -s "$name" "$(cat "$work/$case.pid")"
    delivered "$case" "$name"
    wait_state "$case" S
    finish_dialogue "$case"
    tmux_ kill-session -t "$case"
done

# Stopped and continued, as a user does it with job control: a stop from
# outside, then fg. While stopped the modes are given back; after fg raw
# mode is on again and the screen is drawn anew over what was written to
# the terminal meanwhile. sh -m gives the installer a process group of its
# own; without job control a stop would be discarded (orphaned group).
cat >"$work/sh_job.sh" <<'SCRIPT'
set -m
dir=$1 case=$2 installer=$3
cd "$dir/c"
stty -g >"$dir/$case.before"
status=0
sh -c 'echo $$ >"$1"; exec "$2" --drive C=.' pid "$dir/$case.pid" "$installer" || status=$?
echo "$status" >"$dir/$case.stop_status"
read -r go <"$dir/$case.go"
status=0
fg >/dev/null || status=$?
echo "$status" >"$dir/$case.status"
sleep 60
SCRIPT

for name in TSTP TTIN TTOU; do
    case=stop_$name
    mkfifo "$work/$case.go"
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$case" sh "$work/sh_job.sh" "$work" \
        "$case" "$installer"
    tmux_ set-option -t "$case" status off >/dev/null
    pane_tty "$case" >"$work/$case.tty"
    wait_for "$case" "Strike a key when ready . . ."
    wait_file "$work/$case.pid"
    raw=$(modes_now "$case")
    kill -s "$name" "$(cat "$work/$case.pid")"
    wait_file "$work/$case.stop_status"
    wait_state "$case" T
    expect_modes_as_before "$case"
    printf '\033[2J\033[Hwritten while stopped\n' >"$(cat "$work/$case.tty")"
    wait_for "$case" "written while stopped"
    echo go >"$work/$case.go"
    wait_for "$case" "Strike a key when ready . . ."
    grep -q "written while stopped" "$work/$case.screen" && fail "$case: the screen was not drawn anew"
    [ "$(modes_now "$case")" = "$raw" ] || fail "$case: not in raw mode after SIGCONT"
    finish_dialogue "$case"
    tmux_ kill-session -t "$case"
done

echo "PASS"
