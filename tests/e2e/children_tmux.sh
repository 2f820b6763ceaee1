#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Host children on the PC's screen, in a real terminal (tmux at 80x25): the
# archive's and the setup program's lines stay on the screen at the end of
# the installation and are in the screens file; on a second run the
# archive's question is answered from the keyboard; a program run at the
# C:\> prompt leaves its output above the next prompt; a child's colours,
# hidden cursor and alternate screen never reach the terminal.
#   children_tmux.sh QUORLIX_INSTALL QUORLIX_COMMAND DEMO_FOLDER
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

installer=$(realpath -- "$1")
command=$(realpath -- "$2")
fresh_copy "$3"
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"

# run.sh CASE FOLDER PROGRAM ARG...: under a plain sh, the program in FOLDER,
# then its status, a line of the shell's own and the pane kept open.
cat >"$work/run.sh" <<'SCRIPT'
case=$1 folder=$2
shift 2
cd "$folder" || exit 1
status=0
"$@" || status=$?
printf 'after the program\n'
echo "$status" >"$case.status"
exec sleep 300
SCRIPT
start() {
    local name=$1
    shift
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$name" sh "$work/run.sh" "$work/$name" "$@"
    tmux_ set-option -t "$name" status off >/dev/null
}
wait_status() {
    for _ in $(seq 300); do
        [ -s "$work/$1.status" ] && break
        sleep 0.1
    done
    [ "$(cat "$work/$1.status" 2>/dev/null)" = 0 ] || fail "$1: status $(cat "$work/$1.status")"
    tmux_ capture-pane -p -t "$1" >"$work/$1.screen"
}
through_the_prompt() {
    to_question "$1"
    tmux_ send-keys -t "$1" y
}
last_screen() {
    awk '/^----- end of screen -----$/ { last = screen; screen = ""; next }
         { screen = screen $0 "\n" } END { printf "%s", last }' "$1"
}

# The installation: the children's lines on the screen and in the file.
start first "$folder" "$installer" --drive C=. --screens "$work/first.screens"
through_the_prompt first
wait_status first
check_installed "$folder"
children_lines=("inflating: qrxsetup.exe" "Installing THE QUORLIX into QUORLIX"
    "THE QUORLIX is installed in QUORLIX:" "REFTABLE.RTX")
expect_in_order "$work/first.screen" "${children_lines[@]}" "after the program"
last_screen "$work/first.screens" >"$work/first.last"
expect_in_order "$work/first.last" "${children_lines[@]}"

# Again: the archive asks, the answer is typed, and it shows as typed.
start second "$folder" "$installer" --drive C=.
through_the_prompt second
wait_for second "replace qrxsetup.exe?"
tmux_ send-keys -t second y Enter
wait_status second
expect_in_order "$work/second.screen" "replace qrxsetup.exe? [y]es" "inflating:" \
    "THE QUORLIX is installed in QUORLIX:"
grep -qF "[r]ename: y" "$work/second.screen" || fail "second: the typed answer was not echoed"

# At the prompt: the output stays above the next prompt. The colour child
# asks for red, a hidden cursor, the alternate screen and a title.
mkdir "$work/prompt"
printf '#!/bin/sh\necho "greetings $*"\n' >"$work/prompt/hello.com"
printf '#!/bin/sh\nprintf "\\033[31mred\\033[?25l\\033[?1049h\\033]0;title\\007 done\\n"\n' \
    >"$work/prompt/colour.com"
chmod 755 "$work/prompt/hello.com" "$work/prompt/colour.com"
# prompts CASE N: until the pane shows N prompts (keys typed while a child
# runs are the child's).
prompts() {
    for _ in $(seq 300); do
        tmux_ capture-pane -p -t "$1" >"$work/$1.screen"
        [ "$(grep -cF 'C:\>' "$work/$1.screen")" -ge "$2" ] && return 0
        sleep 0.1
    done
    cat "$work/$1.screen" >&2
    fail "$1: the terminal never showed $2 prompts"
}
start prompt "$work/prompt" "$command" --drive C=.
prompts prompt 1
tmux_ send-keys -t prompt "hello one two" Enter
wait_for prompt "greetings one two"
prompts prompt 2
tmux_ send-keys -t prompt "colour" Enter
wait_for prompt "red done"
prompts prompt 3
expect_in_order "$work/prompt.screen" "hello one two" "greetings one two" 'C:\>' "red done" \
    'C:\>'
tmux_ send-keys -t prompt "exit" Enter
wait_status prompt
[ "$(tmux_ display-message -p -t prompt '#{cursor_flag} #{alternate_on}')" = "1 0" ] ||
    fail "prompt: the child left the cursor hidden or the alternate screen on"
tmux_ capture-pane -e -p -t prompt >"$work/prompt.attributes"
! grep -q $'\033\\[31m' "$work/prompt.attributes" || fail "prompt: the child's colour reached the terminal"
[ "$(tmux_ display-message -p -t prompt '#{pane_title}')" != title ] ||
    fail "prompt: the child's title reached the terminal"
echo "PASS"
