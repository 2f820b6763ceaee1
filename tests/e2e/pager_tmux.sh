#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A pager with its text from a pipe, in a real terminal (tmux at 80x25): it
# copies the piped text, asks "--More--" and reads its keypress from handle 2,
# which is the terminal, not the pipe; the key typed is its return code, and
# the terminal's modes are given back.
#   pager_tmux.sh QUORLIX-COMMAND PAGER.COM
set -euo pipefail
command=$(realpath -- "$1")
pager=$(realpath -- "$2")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_server.sh
source "$(dirname "$0")/../support/tmux_server.sh"
mkdir "$work/c"
cp "$pager" "$work/c/PAGER.COM"
printf '%s\n' "cd \"\$1\" && printf 'first line\\nzzz\\n' | \"\$2\" --drive C=. /C PAGER.COM; echo \$? >\"\$3\"; stty -a >\"\$4\"; exec sleep 300" \
    >"$work/run.sh"
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s pager \
    bash "$work/run.sh" "$work/c" "$command" "$work/status" "$work/modes"

screen() { tmux_ capture-pane -p -t pager; }
wait_for() {
    for _ in $(seq 200); do
        screen | grep -q -F -- "$1" && return 0
        sleep 0.05
    done
    screen >&2
    fail "the screen never showed '$1'"
}

wait_for '--More--'
screen | grep -q -F 'first line' || fail "the piped text was not shown: $(screen)"
# The pipe's "zzz" was shown as text, never taken as the key.
[ ! -s "$work/status" ] || fail "the pager ended before a key was typed: $(cat "$work/status")"
tmux_ send-keys -t pager q
for _ in $(seq 200); do
    [ -s "$work/status" ] && break
    sleep 0.05
done
[ "$(cat "$work/status" 2>/dev/null)" = 113 ] ||
    fail "the pager ended with '$(cat "$work/status" 2>/dev/null)', not 113 (the q typed)"
wait_for 'key=q'
grep -q -- ' icanon' "$work/modes" && grep -q -- ' echo ' "$work/modes" ||
    fail "the terminal's modes were not given back: $(cat "$work/modes")"
echo PASS
