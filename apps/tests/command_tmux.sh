#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-command at its prompt in a real terminal (tmux at 80x25): Ctrl-C
# cancels the line being typed and the interpreter stays; the editing keys
# and Up work as typed at the terminal; EXIT ends it with its code and the
# terminal's modes given back.
#   command_tmux.sh QUORLIX_COMMAND
set -euo pipefail

installer=$(realpath "$1")
# shellcheck source=../../tests/support/tmux_cases.sh
. "$(dirname "$0")/../../tests/support/tmux_cases.sh"
mkdir "$work/c"
printf 'keep' >"$work/c/keep.txt"
# A host program that runs until it is stopped.
printf '#!/bin/sh\necho napping\nexec sleep 30\n' >"$work/c/nap.com"
chmod +x "$work/c/nap.com"

# wait_prompt CASE: until the last line the pane shows is a fresh prompt.
# Keys typed before it may be dropped, as the terminal's modes change back.
wait_prompt() {
    for _ in $(seq 300); do
        [[ $(tmux_ capture-pane -p -t "$1" | grep -v '^ *$' | tail -n 1) == 'C:\>' ]] && return 0
        sleep 0.1
    done
    tmux_ capture-pane -p -t "$1" >&2
    fail "$1: no fresh prompt"
}

expect_status() {
    wait_file "$work/$1.status"
    [ "$(cat "$work/$1.status")" = "$2" ] || fail "$1: exit status $(cat "$work/$1.status"), not $2"
}

# Ctrl-C in the middle of a line: "^C", a new prompt, nothing carried out.
start_case prompt "$work/c"
wait_for prompt 'C:\>'
tmux_ send-keys -t prompt 'del keep.txt'
wait_for prompt 'C:\>del keep.txt'
tmux_ send-keys -t prompt C-c
wait_for prompt 'C:\>del keep.txt^C'
[ -e "$work/c/keep.txt" ] || fail "the line cancelled by Ctrl-C was carried out"
[ -e "$work/prompt.status" ] && fail "Ctrl-C at the prompt ended the interpreter"
tmux_ send-keys -t prompt 'echo alive' Enter
wait_for prompt 'alive'
# Editing keys from the terminal: Left to insert, Up to recall.
tmux_ send-keys -t prompt 'echo ac' Left 'b' Enter
wait_for prompt 'abc'
tmux_ send-keys -t prompt Up Home Right Right Right Right Right 'x' Enter
wait_for prompt 'xabc'
# Ctrl-C while a program runs ends the program only.
tmux_ send-keys -t prompt 'nap' Enter
wait_for prompt 'napping'
tmux_ send-keys -t prompt C-c
wait_prompt prompt
# VER's output, which no echo of the typed keys can show.
tmux_ send-keys -t prompt 'ver' Enter
wait_for prompt 'DOS version 5.00'
[ -e "$work/prompt.status" ] && fail "Ctrl-C while a program ran ended the interpreter"
tmux_ send-keys -t prompt 'exit 3' Enter
expect_status prompt 3
same_modes prompt
[ -e "$work/c/keep.txt" ] || fail "keep.txt is gone"

echo "PASS"
