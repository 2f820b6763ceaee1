#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-command at its prompt in a real terminal (tmux at 80x25): Ctrl-C
# cancels the line being typed and the interpreter stays; the editing keys
# and Up work as typed at the terminal; EXIT ends it with its code and the
# terminal's modes given back. Under TERM=vt100 no padding marker ("$<2>")
# of its terminfo strings reaches the terminal; after Ctrl-C ends a host
# child that had the terminal, what follows starts on a new line.
#   command_tmux.sh QUORLIX_COMMAND
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

installer=$(realpath "$1")
# shellcheck source=../../tests/support/tmux_cases.sh
. "$(dirname "$0")/../../tests/support/tmux_cases.sh"
mkdir "$work/c"
printf 'keep' >"$work/c/keep.txt"
printf '@echo off\r\n:top\r\ngoto top\r\n' >"$work/c/loop.bat"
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
# Editing keys from the terminal: typing over the line, Insert to insert,
# Up to recall.
tmux_ send-keys -t prompt 'echo acd' Left Left 'b' Enter
wait_for prompt 'abd'
tmux_ send-keys -t prompt Up Home Right Right Right Right Right IC 'x' Enter
wait_for prompt 'xabd'
# Ctrl-Z is shown as ^Z and ends the line only at Enter, there: VER behind
# it is not carried out.
tmux_ send-keys -t prompt 'echo z' C-z 'ver' Enter
wait_for prompt 'C:\>echo z^Zver'
tmux_ send-keys -t prompt 'echo done' Enter
wait_for prompt 'done'
! grep -qF 'DOS version' "$work/prompt.screen" || fail "the text after ^Z was carried out"
# A batch file's GOTO loop reads no key: Ctrl-C typed ends it at DOS's
# question, N going on and Y ending it.
tmux_ send-keys -t prompt 'loop' Enter
wait_for prompt 'C:\>loop'
sleep 0.3
tmux_ send-keys -t prompt C-c
wait_for prompt 'Terminate batch job (Y/N)?'
tmux_ send-keys -t prompt 'n'
wait_for prompt 'Terminate batch job (Y/N)? n'
tmux_ send-keys -t prompt C-c
sleep 0.3
tmux_ send-keys -t prompt 'y'
wait_for prompt 'Terminate batch job (Y/N)? y'
wait_prompt prompt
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

# start_shell CASE COMMAND: COMMAND run by bash in a new session CASE, in c/.
start_shell() {
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$1" -c "$work/c" bash -c "$2; sleep 60"
    tmux_ set-option -t "$1" status off >/dev/null
}

# TERM=vt100, whose strings carry padding: none of it is left as text.
start_shell vt100 "TERM=vt100 '$installer' --drive C=.; echo \"ended \$?\""
wait_for vt100 'C:\>'
tmux_ send-keys -t vt100 'ver' Enter
wait_for vt100 'DOS version 5.00'
tmux_ send-keys -t vt100 'exit' Enter
wait_for vt100 'ended 0'
! grep -qF '$<' "$work/vt100.screen" || fail "TERM=vt100: a padding marker is shown: $(cat "$work/vt100.screen")"

# Ctrl-C ends a host child that has the terminal; the line after its "^C" is
# a new one.
printf '#!/bin/sh\nprintf working\nexec sleep 30\n' >"$work/c/part.com"
chmod +x "$work/c/part.com"
start_shell interrupted "'$installer' --drive C=. --children-on-terminal /C part; echo next"
wait_for interrupted 'working'
tmux_ send-keys -t interrupted C-c
wait_for interrupted 'next'
grep -qx 'next' "$work/interrupted.screen" ||
    fail "after Ctrl-C the output goes on on the same line: $(cat "$work/interrupted.screen")"

echo "PASS"
