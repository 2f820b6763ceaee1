#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Keys typed in a real terminal (tmux at 80x25) while a DOS program runs on
# the emulated PC's CPU: Ctrl-C is DOS's break for a loop with interrupts
# off (CLI; JMP $) and for one that only writes (09h), and the prompt comes
# back; Ctrl-\ ends the whole run with 131, the terminal's modes given back.
#   cpu_keys_tmux.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_session.sh
source "$(dirname "$0")/../support/tmux_session.sh"
mkdir "$work/c"
printf '\xfa\xeb\xfe' >"$work/c/LOOP.COM"
# mov dx,10Ah; mov ah,9; int 21h; jmp 100h; "flood $"
printf '\xba\x0a\x01\xb4\x09\xcd\x21\xeb\xf7\x90flood $' >"$work/c/FLOOD.COM"
start_session keys "$work/c" "$command" --drive C=.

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
ended_with 131 "Ctrl-\\"
modes_given_back
echo PASS
