#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Keys typed in a real terminal (tmux at 80x25) while a DOS program runs on
# the emulated PC's CPU: Ctrl-C is DOS's break for a loop with interrupts
# off (CLI; JMP $) and for one that only writes (09h), and the prompt comes
# back; Ctrl-\ ends the whole run with 131, the terminal's modes given back.
#   cpu_keys_tmux.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_server.sh
source "$(dirname "$0")/../support/tmux_server.sh"
mkdir "$work/c"
printf '\xfa\xeb\xfe' >"$work/c/LOOP.COM"
# mov dx,10Ah; mov ah,9; int 21h; jmp 100h; "flood $"
printf '\xba\x0a\x01\xb4\x09\xcd\x21\xeb\xf7\x90flood $' >"$work/c/FLOOD.COM"
printf '%s\n' "cd \"\$1\" && \"\$2\" --drive C=. ; echo \$? >\"\$3\"; stty -a >\"\$4\"; exec sleep 300" \
    >"$work/run.sh"
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s keys \
    bash "$work/run.sh" "$work/c" "$command" "$work/status" "$work/modes"

screen() { tmux_ capture-pane -p -t keys; }
# wait_for TEXT COUNT: until the screen shows TEXT at least COUNT times.
wait_for() {
    for _ in $(seq 200); do
        [ "$(screen | grep -c -F -- "$1")" -ge "$2" ] && return 0
        sleep 0.05
    done
    screen >&2
    fail "the screen never showed '$1' $2 times"
}

wait_for 'C:\>' 1
tmux_ send-keys -t keys loop Enter
sleep 0.5
tmux_ send-keys -t keys C-c
wait_for '^C' 1
wait_for 'C:\>' 2
tmux_ send-keys -t keys flood Enter
sleep 0.5
tmux_ send-keys -t keys C-c
# The flood has scrolled the earlier lines away.
wait_for '^C' 1
wait_for 'C:\>' 1
tmux_ send-keys -t keys loop Enter
sleep 0.5
tmux_ send-keys -t keys 'C-\'
for _ in $(seq 200); do
    [ -s "$work/status" ] && break
    sleep 0.05
done
[ "$(cat "$work/status" 2>/dev/null)" = 131 ] || fail "Ctrl-\\ gave status '$(cat "$work/status" 2>/dev/null)', not 131"
grep -q -- ' icanon' "$work/modes" && grep -q -- ' echo ' "$work/modes" ||
    fail "the terminal's modes were not given back: $(cat "$work/modes")"
echo PASS
