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
# shellcheck source-path=SCRIPTDIR source=../support/tmux_session.sh
source "$(dirname "$0")/../support/tmux_session.sh"
mkdir "$work/c"
cp "$pager" "$work/c/PAGER.COM"
printf 'first line\nzzz\n' >"$work/piped.txt"
start_session --piped "$work/piped.txt" pager "$work/c" "$command" --drive C=. /C PAGER.COM

wait_for '--More--'
screen | grep -q -F 'first line' || fail "the piped text was not shown: $(screen)"
# The pipe's "zzz" was shown as text, never taken as the key.
still_running "the pipe, before a key was typed,"
tmux_ send-keys -t pager q
ended_with 113 "the pager (the q typed)"
wait_for 'key=q'
modes_given_back
echo PASS
