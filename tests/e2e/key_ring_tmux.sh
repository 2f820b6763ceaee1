#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The BIOS's keyboard ring in a real terminal (tmux at 80x25): a DOS program
# that waits, without calling any service, until a key is in the ring sees
# the key typed, with its scan code, and leaves it there for the prompt; the
# Insert key toggles the Insert bit that INT 16h 02h gives.
#   key_ring_tmux.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_session.sh
source "$(dirname "$0")/../support/tmux_session.sh"
mkdir "$work/c"
# mov ax,40h; mov ds,ax; spin: mov bx,[1Ah]; cmp bx,[1Ch]; je spin;
# mov al,[bx+1]; mov ah,4Ch; int 21h (ends with the key's scan code)
printf '\xb8\x40\x00\x8e\xd8\x8b\x1e\x1a\x00\x3b\x1e\x1c\x00\x74\xf6\x8a\x47\x01\xb4\x4c\xcd\x21' \
    >"$work/c/POLL.COM"
# mov ah,2; int 16h; mov ah,4Ch; int 21h (ends with the shift flags)
printf '\xb4\x02\xcd\x16\xb4\x4c\xcd\x21' >"$work/c/SHIFTS.COM"
start_session keys "$work/c" "$command" --drive C=.

wait_for 'C:\>' 1
tmux_ send-keys -t keys poll Enter
sleep 0.5
still_running "POLL.COM waiting for a key"
# "e" (scan code 12h) ends POLL and stays in the ring: the prompt reads it.
tmux_ send-keys -t keys e
sleep 0.5
tmux_ send-keys -t keys 'cho kept' Enter
wait_for 'C:\>echo kept'
tmux_ send-keys -t keys 'if errorlevel 18 if not errorlevel 19 echo scan code 12h' Enter
wait_for 'scan code 12h'
tmux_ send-keys -t keys shifts Enter
tmux_ send-keys -t keys 'if not errorlevel 128 echo insert off' Enter
wait_for 'insert off'
tmux_ send-keys -t keys IC
tmux_ send-keys -t keys shifts Enter
tmux_ send-keys -t keys 'if errorlevel 128 echo insert on' Enter
wait_for 'insert on'
tmux_ send-keys -t keys 'exit' Enter
ended_with 0 "EXIT"
modes_given_back
echo PASS
