#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-install in a real terminal: tmux at 80x25. The screens show in the
# pane, N ends with status 0, and the terminal's modes are the same before
# and after a run ended by Ctrl-C or by SIGTERM at a pause.
#   terminal_tmux.sh QUORLIX_INSTALL
set -euo pipefail

installer=$(realpath "$1")
# shellcheck source=../../tests/support/tmux_cases.sh
. "$(dirname "$0")/../../tests/support/tmux_cases.sh"
mkdir "$work/c"

expect_status() {
    wait_file "$work/$1.status"
    [ "$(cat "$work/$1.status")" = "$2" ] || fail "$1: exit status $(cat "$work/$1.status"), not $2"
}

# The dialogue to its end on N.
start_case answer "$work/c"
wait_for answer "Strike a key when ready . . ."
grep -q "WELCOME" "$work/answer.screen" || fail "the welcome screen is not shown"
grep -q "╔═" "$work/answer.screen" || fail "the welcome screen's box is not shown as box glyphs"
[ "$(tmux_ display -p -t answer '#{pane_height}x#{pane_width}')" = "25x80" ] || fail "the pane is not 80x25"
tmux_ send-keys -t answer Space
wait_for answer "must be installed before you can use it"
grep -q "WELCOME" "$work/answer.screen" && fail "the screen was not cleared before the second screen"
tmux_ send-keys -t answer Space
wait_for answer "Y/N"
tmux_ send-keys -t answer Up x n
expect_status answer 0
same_modes answer

# Ctrl-C at the first pause is DOS's break.
start_case break "$work/c"
wait_for break "Strike a key when ready . . ."
tmux_ send-keys -t break C-c
expect_status break 130
wait_for break "^C"
same_modes break

# SIGTERM at the first pause.
start_case term "$work/c"
wait_for term "Strike a key when ready . . ."
kill -TERM "$(cat "$work/term.pid")"
expect_status term 143
same_modes term

# Keys typed before the installer takes the terminal are its first keys, as
# DOS's keyboard buffer keeps them: taking the terminal must not discard them.
# The installer starts once the terminal has echoed the keys, so they are
# in its input then.
cat >"$work/typeahead.sh" <<'SCRIPT'
dir=$1 installer=$2
cd "$dir/c"
echo ready >"$dir/typeahead.ready"
while [ ! -e "$dir/typeahead.go" ]; do sleep 0.05; done
status=0
"$installer" --drive C=. || status=$?
echo "$status" >"$dir/typeahead.status"
sleep 60
SCRIPT
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s typeahead bash "$work/typeahead.sh" "$work" "$installer"
wait_file "$work/typeahead.ready"
tmux_ send-keys -t typeahead x x n
wait_for typeahead "xxn"
touch "$work/typeahead.go"
expect_status typeahead 0

echo "PASS"
