#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Ctrl-\ typed in a real terminal (tmux at 80x25) while a DOS program waits
# at a key read ends the whole run with 131, the terminal's modes given back,
# even for a program that loops on key reads and takes Ctrl-C itself.
#   cpu_quit_key_tmux.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_server.sh
source "$(dirname "$0")/../support/tmux_server.sh"
mkdir "$work/c"
# mov ax,2523h; mov dx,10Eh; int 21h (INT 23h: the IRET below);
# again: mov ah,8; int 21h; jmp again; iret
printf '\xb8\x23\x25\xba\x0e\x01\xcd\x21\xb4\x08\xcd\x21\xeb\xfa\xcf' >"$work/c/READS.COM"
printf '%s\n' "cd \"\$1\" && \"\$2\" --drive C=. ; echo \$? >\"\$3\"; stty -a >\"\$4\"; exec sleep 300" \
    >"$work/run.sh"
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s keys \
    bash "$work/run.sh" "$work/c" "$command" "$work/status" "$work/modes"

screen() { tmux_ capture-pane -p -t keys; }
wait_for() {
    for _ in $(seq 200); do
        screen | grep -q -F -- "$1" && return 0
        sleep 0.05
    done
    screen >&2
    fail "the screen never showed '$1'"
}

wait_for 'C:\>'
tmux_ send-keys -t keys reads Enter
sleep 0.5
# Its own INT 23h takes the break, and the reads go on.
tmux_ send-keys -t keys C-c
wait_for '^C'
sleep 0.3
[ ! -s "$work/status" ] || fail "Ctrl-C ended the program that takes it itself"
tmux_ send-keys -t keys 'C-\'
for _ in $(seq 200); do
    [ -s "$work/status" ] && break
    sleep 0.05
done
[ "$(cat "$work/status" 2>/dev/null)" = 131 ] ||
    fail "Ctrl-\\ at a key read gave status '$(cat "$work/status" 2>/dev/null)', not 131"
grep -q -- ' icanon' "$work/modes" && grep -q -- ' echo ' "$work/modes" ||
    fail "the terminal's modes were not given back: $(cat "$work/modes")"
echo PASS
