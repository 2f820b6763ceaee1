#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-install when its input or its terminal goes away: standard input
# empty, closed, or ending at the prompt; SIGHUP at a pause; the terminal
# closed at the prompt and while a child program runs. In each case the
# installer ends (no spinning on a dead terminal), the terminal's modes are
# given back where the terminal is still there, and the folder holds exactly
# what the steps run so far made of it.
#   terminal_and_input.sh QUORLIX_INSTALL
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

installer=$(realpath "$1")
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"

# fresh_folder NAME [ARCHIVE_BODY]: a distribution folder with an old file
# to delete, a file the installer has no business with, and an archive
# stand-in that logs its start and then runs ARCHIVE_BODY.
fresh_folder() {
    local dir=$work/$1
    rm -rf -- "$dir"
    mkdir -p "$dir"
    echo old >"$dir/go-qrx.exe"
    echo unrelated >"$dir/keep.txt"
    printf '#!/bin/sh\necho $$ >"%s/%s.child"\n%s\n' "$work" "$1" "${2:-}" >"$dir/vortalin.095"
    chmod 755 "$dir/vortalin.095"
}

# listing NAME: every entry of the folder with its size and mode, and the
# content of every file.
listing() {
    (cd "$work/$1" && find . -printf '%p %s %m\n' | sort && find . -type f -print0 | sort -z |
        xargs -0 sha256sum)
}

expect_unchanged() {
    diff "$work/$1.listing" <(listing "$1") >&2 || fail "$1: the folder was changed"
}

run_redirected() {
    local status=0
    (cd "$work/$1" && timeout 20 "$installer" --drive C=. "${@:2}" >"$work/$1.out" 2>&1) || status=$?
    echo "$status"
}

# Standard input: empty, closed, and ending at the prompt. The program ends
# with status 125 and nothing in the folder is touched.
for case in empty closed prompt; do
    fresh_folder "$case"
    listing "$case" >"$work/$case.listing"
done
[ "$(run_redirected empty </dev/null)" = 125 ] || fail "empty input: status not 125"
expect_unchanged empty
[ "$(run_redirected closed <&-)" = 125 ] || fail "closed input: status not 125"
expect_unchanged closed
[ "$(printf '  x' | run_redirected prompt)" = 125 ] || fail "input ending at the prompt: status not 125"
expect_unchanged prompt

# Input that ends right after Y: the installation needs no further key and
# runs to its end.
fresh_folder answered
[ "$(printf '  y' | run_redirected answered)" = 0 ] || fail "input ending after Y: status not 0"
[ ! -e "$work/answered/go-qrx.exe" ] || fail "answered: go-qrx.exe was not deleted"
[ -e "$work/answered/VORTALIN.EXE" ] || [ -e "$work/answered/vortalin.exe" ] ||
    fail "answered: the archive was not renamed"
[ -s "$work/answered.child" ] || fail "answered: the archive was not run"
[ "$(cat "$work/answered/keep.txt")" = unrelated ] || fail "answered: keep.txt was changed"

# wait_gone PID: the process has ended within thirty seconds.
wait_gone() {
    for _ in $(seq 300); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ps -o pid,stat,pcpu,args -p "$1" >&2 || true
    fail "process $1 is still running"
}

# SIGHUP at the first pause, the terminal still there: status 129, the
# terminal's modes given back, the folder untouched.
fresh_folder hangup
listing hangup >"$work/hangup.listing"
start_case hangup "$work/hangup"
wait_for hangup "Strike a key when ready . . ."
wait_file "$work/hangup.pid"
kill -HUP "$(cat "$work/hangup.pid")"
wait_file "$work/hangup.status"
[ "$(cat "$work/hangup.status")" = 129 ] || fail "hangup: status $(cat "$work/hangup.status"), not 129"
same_modes hangup
expect_unchanged hangup

# The terminal closed at the prompt: the installer ends, the folder is as it
# was.
fresh_folder closed_at_prompt
listing closed_at_prompt >"$work/closed_at_prompt.listing"
start_case closed_at_prompt "$work/closed_at_prompt"
to_question closed_at_prompt
tmux_ kill-session -t closed_at_prompt
wait_gone "$(cat "$work/closed_at_prompt.pid")"
expect_unchanged closed_at_prompt

# The terminal closed while the archive runs: installer and archive end; the
# old file is gone and the archive has exactly one of its two names.
fresh_folder closed_in_child "sleep 30; echo finished >\"$work/closed_in_child.finished\""
start_case closed_in_child "$work/closed_in_child"
to_question closed_in_child
tmux_ send-keys -t closed_in_child y
wait_file "$work/closed_in_child.child"
tmux_ kill-session -t closed_in_child
wait_gone "$(cat "$work/closed_in_child.pid")"
wait_gone "$(cat "$work/closed_in_child.child")"
[ ! -e "$work/closed_in_child.finished" ] || fail "closed_in_child: the archive ran on"
[ ! -e "$work/closed_in_child/go-qrx.exe" ] || fail "closed_in_child: go-qrx.exe is still there"
names=$(cd "$work/closed_in_child" && ls | grep -ic '^vortalin\.' || true)
[ "$names" = 1 ] || fail "closed_in_child: the archive has $names names"
[ "$(cat "$work/closed_in_child/keep.txt")" = unrelated ] || fail "closed_in_child: keep.txt was changed"

echo "PASS"
