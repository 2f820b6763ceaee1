#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Ctrl-\ typed in a real terminal (tmux at 80x25) while a DOS program waits
# at a key read ends the whole run with 131, the terminal's modes given back,
# even for a program that loops on key reads and takes Ctrl-C itself.
#   cpu_quit_key_tmux.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_session.sh
source "$(dirname "$0")/../support/tmux_session.sh"
mkdir "$work/c"
# mov ax,2523h; mov dx,10Eh; int 21h (INT 23h: the IRET below);
# again: mov ah,8; int 21h; jmp again; iret
printf '\xb8\x23\x25\xba\x0e\x01\xcd\x21\xb4\x08\xcd\x21\xeb\xfa\xcf' >"$work/c/READS.COM"
start_session keys "$work/c" "$command" --drive C=.

wait_for 'C:\>'
tmux_ send-keys -t keys reads Enter
sleep 0.5
# Its own INT 23h takes the break, and the reads go on.
tmux_ send-keys -t keys C-c
wait_for '^C'
sleep 0.3
still_running "Ctrl-C, which the program takes itself,"
tmux_ send-keys -t keys 'C-\'
ended_with 131 "Ctrl-\\ at a key read"
modes_given_back
echo PASS
