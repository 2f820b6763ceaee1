#!/bin/bash
# quorlix-install in a real terminal: tmux at 80x25. The screens show in the
# pane, N ends with status 0, and the terminal's modes are the same before
# and after a run ended by Ctrl-C or by SIGTERM at a pause.
#   terminal_tmux.sh QUORLIX_INSTALL
set -euo pipefail

installer=$(realpath "$1")
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v tmux >/dev/null || fail "tmux is not installed"

work=$(mktemp -d)
socket=quorlix-terminal-$$
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf -- "$work"
}
trap cleanup EXIT
mkdir "$work/c"

# run.sh CASE: the modes before, the installer (its pid kept), its status,
# the modes after.
cat >"$work/run.sh" <<'SCRIPT'
dir=$1 case=$2 installer=$3
cd "$dir/c"
stty -a >"$dir/$case.before"
status=0
bash -c 'echo $$ >"$1"; exec "$2" --drive C=.' pid "$dir/$case.pid" "$installer" || status=$?
stty -a >"$dir/$case.after"
echo "$status" >"$dir/$case.status"
sleep 60
SCRIPT

start_case() {
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$1" bash "$work/run.sh" "$work" "$1" "$installer"
    tmux_ set-option -t "$1" status off >/dev/null
}

# wait_for CASE TEXT: until the pane shows TEXT; the screen is kept in
# $work/CASE.screen.
wait_for() {
    for _ in $(seq 100); do
        tmux_ capture-pane -p -t "$1" >"$work/$1.screen"
        grep -qF -- "$2" "$work/$1.screen" && return 0
        sleep 0.1
    done
    cat "$work/$1.screen" >&2
    fail "$1: the terminal never showed \"$2\""
}

wait_status() {
    for _ in $(seq 100); do
        [ -s "$work/$1.status" ] && return 0
        sleep 0.1
    done
    fail "$1: the installer did not end"
}

expect_status() {
    wait_status "$1"
    [ "$(cat "$work/$1.status")" = "$2" ] || fail "$1: exit status $(cat "$work/$1.status"), not $2"
}

same_modes() {
    diff "$work/$1.before" "$work/$1.after" >&2 || fail "$1: the terminal's modes changed"
}

# The dialogue to its end on N.
start_case answer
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
start_case break
wait_for break "Strike a key when ready . . ."
tmux_ send-keys -t break C-c
expect_status break 130
wait_for break "^C"
same_modes break

# SIGTERM at the first pause.
start_case term
wait_for term "Strike a key when ready . . ."
kill -TERM "$(cat "$work/term.pid")"
expect_status term 143
same_modes term

echo "PASS"
