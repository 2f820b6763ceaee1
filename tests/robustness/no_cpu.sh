#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A PC whose CPU cannot be made: under an address-space limit that leaves the
# interpreter room to run but not the CPU's slice thread its stack, a DOS
# program ends the run with a message that says why and the front end's
# status for a failure of the PC (125), never an abort; at every limit from
# there up the program either runs or ends so. In a terminal (tmux at 80x25)
# the terminal's modes are given back.
#   no_cpu.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_server.sh
source "$(dirname "$0")/../support/tmux_server.sh"
mkdir "$work/c"
printf '\xb8\x05\x4c\xcd\x21' >"$work/c/five.com" # mov ax,4C05h; int 21h
message="quorlix-command: the emulated PC cannot go on: the CPU for DOS programs cannot be made: "

# limited KIB COMMAND...: COMMAND under ulimit -v KIB, its status in $status.
limited() {
    local kib=$1
    shift
    status=0
    (ulimit -v "$kib" && exec "$@") </dev/null >"$work/out" 2>"$work/err" || status=$?
}

# The least limit (in steps of 500 KiB) at which the interpreter runs.
low=
for kib in $(seq 4000 500 64000); do
    limited "$kib" "$command" --drive C="$work/c" /C echo fine
    if [[ $status -eq 0 && $(cat "$work/out") == fine ]]; then
        low=$kib
        break
    fi
done
if [[ -z $low ]]; then
    # A sanitizer's runtime reserves far more before the program runs.
    echo "SKIP: this build of the program does not start under a small ulimit -v"
    exit 77
fi
failing=
for kib in $(seq "$low" 500 $((low + 24000))); do
    limited "$kib" "$command" --drive C="$work/c" /C five
    if [[ $status -eq 125 && $(cat "$work/err") == "$message"* ]]; then
        failing=${failing:-$kib}
    elif [[ $status -eq 125 ]]; then
        # Memory itself may run out first at the lowest limits: also a
        # failure of the front end that says so.
        [[ $(cat "$work/err") == "quorlix-command: out of memory" ]] ||
            fail "ulimit -v $kib: standard error was: $(cat "$work/err")"
    elif [[ $status -ne 5 ]]; then
        fail "ulimit -v $kib: status $status, not 5 or 125: $(cat "$work/err")"
    fi
done
if [[ -z $failing ]]; then
    echo "SKIP: no address-space limit here keeps the CPU from being made"
    exit 77
fi

# In a terminal: the prompt, the program, and the terminal given back.
printf '%s\n' "cd \"\$1\" && stty -a >\"\$3.before\"; (ulimit -v $failing && exec \"\$2\" --drive C=.) 2>\"\$3.err\"; echo \$? >\"\$3\"; stty -a >\"\$3.after\"; exec sleep 300" \
    >"$work/run.sh"
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s nocpu bash "$work/run.sh" "$work/c" "$command" "$work/status"
for _ in $(seq 200); do
    tmux_ capture-pane -p -t nocpu | grep -q -F 'C:\>' && break
    sleep 0.05
done
tmux_ send-keys -t nocpu five Enter
for _ in $(seq 200); do
    [ -s "$work/status" ] && break
    sleep 0.05
done
[ "$(cat "$work/status" 2>/dev/null)" = 125 ] || fail "in the terminal: status '$(cat "$work/status" 2>/dev/null)', not 125"
[[ $(cat "$work/status.err") == "$message"* ]] || fail "in the terminal: standard error was: $(cat "$work/status.err")"
diff "$work/status.before" "$work/status.after" >&2 || fail "the terminal's modes were not given back"
echo PASS
