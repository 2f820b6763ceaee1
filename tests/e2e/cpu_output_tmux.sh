#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A DOS program on the emulated PC's CPU that only writes shows its output
# in a real terminal (tmux at 80x25) while it runs, not at its end: one that
# writes many lines and then loops with interrupts off (CLI; JMP $), and one
# that writes a line a second.
#   cpu_output_tmux.sh QUORLIX-COMMAND
set -euo pipefail
installer=$(realpath -- "$1")
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"

mkdir "$work/c"
# mov cx,300; again: mov dx,114h; mov ah,9; int 21h; loop again;
# mov dx,128h; int 21h; cli; jmp $
printf '\xb9\x2c\x01\xba\x14\x01\xb4\x09\xcd\x21\xe2\xf7\xba\x28\x01\xcd\x21\xfa\xeb\xfe%s' \
    'extracting member'$'\r\n''$DONE-WRITING$' >"$work/c/MANY.COM"
# mov di,5; line: mov dx,11Dh; mov ah,9; int 21h; mov ah,2Ch; int 21h;
# mov bl,dh; wait: mov ah,2Ch; int 21h; cmp dh,bl; je wait; dec di;
# jnz line; int 20h
printf '\xbf\x05\x00\xba\x1d\x01\xb4\x09\xcd\x21\xb4\x2c\xcd\x21\x88\xf3\xb4\x2c\xcd\x21\x38\xde\x74\xf8\x4f\x75\xe8\xcd\x20%s' \
    'slow line'$'\r\n''$' >"$work/c/SLOW.COM"

# count CASE TEXT: how often the pane showed TEXT when last captured.
count() { grep -c -F -- "$2" "$work/$1.screen" || true; }

start_case out "$work/c"
wait_for out 'C:\>'
tmux_ send-keys -t out many Enter
# Still running: the last line written stands at the bottom, no prompt below.
wait_for out 'DONE-WRITING'
[ "$(count out 'C:\>')" = 0 ] || fail "the prompt came back: MANY.COM ended"
[ "$(count out 'extracting member')" -ge 20 ] || fail "the lines before the loop are not shown"
tmux_ send-keys -t out C-c
wait_for out '^C'
wait_for out 'C:\>'
prompts=$(count out 'C:\>')

tmux_ send-keys -t out slow Enter
wait_for out 'slow line'
lines=$(count out 'slow line')
[ "$lines" -lt 5 ] || fail "all five lines came at once"
[ "$(count out 'C:\>')" = "$prompts" ] || fail "SLOW.COM had ended when its first line showed"
for _ in $(seq 100); do
    tmux_ capture-pane -p -t out >"$work/out.screen"
    [ "$(count out 'slow line')" = 5 ] && [ "$(count out 'C:\>')" -gt "$prompts" ] && break
    sleep 0.1
done
[ "$(count out 'slow line')" = 5 ] || fail "SLOW.COM did not write its five lines"
echo PASS
