#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A PC whose CPU cannot be made (an address-space limit leaves no room for
# the CPU library's code buffer): the run ends with a message that says why
# and the front end's status for a failure of the PC (125), never the
# library's own exit, and in a terminal (tmux at 80x25) the terminal's modes
# are given back. The built-in programs, which need no CPU, still run.
#   no_cpu.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_server.sh
source "$(dirname "$0")/../support/tmux_server.sh"
limit=600000 # KiB of address space
if ! (ulimit -v "$limit" && "$command" --version >/dev/null 2>&1); then
    # A sanitizer's runtime reserves more than that before the program runs.
    echo "SKIP: this build of the program cannot start under ulimit -v $limit"
    exit 77
fi
mkdir "$work/c"
printf '\xb8\x05\x4c\xcd\x21' >"$work/c/five.com" # mov ax,4C05h; int 21h
expected="quorlix-command: the emulated PC cannot go on: the CPU for DOS programs cannot be made: no room for its code buffer of 1 GiB of address space (Cannot allocate memory)"

status=0
(ulimit -v "$limit" && exec "$command" --drive C="$work/c" /C five) </dev/null >"$work/out" 2>"$work/err" ||
    status=$?
[[ $status -eq 125 ]] || fail "status $status, not 125: $(cat "$work/err")"
[[ $(cat "$work/err") == "$expected" ]] || fail "standard error was: $(cat "$work/err")"
# Without a DOS program the same limit stands in the way of nothing.
status=0
(ulimit -v "$limit" && exec "$command" --drive C="$work/c" /C echo fine) </dev/null >"$work/out" 2>&1 ||
    status=$?
[[ $status -eq 0 && $(cat "$work/out") == fine ]] || fail "/C echo: status $status: $(cat "$work/out")"

# In a terminal: the prompt, the program, and the terminal given back.
printf '%s\n' "cd \"\$1\" && stty -a >\"\$3.before\"; (ulimit -v $limit && exec \"\$2\" --drive C=.) 2>\"\$3.err\"; echo \$? >\"\$3\"; stty -a >\"\$3.after\"; exec sleep 300" \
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
[[ $(cat "$work/status.err") == "$expected" ]] || fail "in the terminal: standard error was: $(cat "$work/status.err")"
diff "$work/status.before" "$work/status.after" >&2 || fail "the terminal's modes were not given back"
echo PASS
