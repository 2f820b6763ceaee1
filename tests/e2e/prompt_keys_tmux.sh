#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The prompt's template keys in a real terminal (tmux at 80x25): F2 copies
# and F4 skips up to the character typed after them, F5 makes the line typed
# the template; and Ctrl-C typed at DATE's question in a batch file asks
# whether the batch job ends.
#   prompt_keys_tmux.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/tmux_session.sh
source "$(dirname "$0")/../support/tmux_session.sh"
mkdir "$work/c"
printf '@echo off\r\ndate 01-01-99\r\necho after date\r\n' >"$work/c/ASK.BAT"
start_session keys "$work/c" "$command" --drive C=.

wait_for 'C:\>'
tmux_ send-keys -t keys 'echo one two' Enter
wait_for 'one two'
# F2 t: "echo one "; F4 w skips the "t"; F3 copies the rest: "wo".
tmux_ send-keys -t keys F2 t F4 w F3 Enter
wait_for 'C:\>echo one wo'
wait_for 'one wo'
tmux_ send-keys -t keys 'echo abc' F5
wait_for 'C:\>echo abc@'
tmux_ send-keys -t keys F3 Enter
wait_for '    echo abc'
screen | grep -q -x 'abc' || fail "the line from F5's template was not carried out: $(screen)"

tmux_ send-keys -t keys 'ask' Enter
wait_for 'Enter new date (mm-dd-yy):'
tmux_ send-keys -t keys C-c
wait_for 'Terminate batch job (Y/N)?'
tmux_ send-keys -t keys n
wait_for 'after date'
still_running "Ctrl-C at DATE's question"
tmux_ send-keys -t keys 'exit' Enter
ended_with 0 "EXIT"
modes_given_back
echo PASS
