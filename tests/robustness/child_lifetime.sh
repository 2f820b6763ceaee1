#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What a host child leaves behind, in a real terminal (tmux: the child on a
# pseudo-terminal of the installer's) and without one (keys from a file: the
# child's output through a pipe). Nothing the child started outlives it:
# grandchildren that ignore SIGTERM and SIGHUP, in its group, in a session
# of their own, or still writing; the installer is never stalled by them.
# A child that stops itself is continued. Each child's output is read from
# a clean state: an escape sequence or UTF-8 character cut at its end does
# not take the next child's output.
# The same with the child on the terminal itself (--children-on-terminal).
#   [CASES=PATTERN] child_lifetime.sh QUORLIX_INSTALL
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

installer=$(realpath "$1")
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"
# Whatever a failing run leaves is ended with the test, by the script
# itself only (a background copy of this shell runs the EXIT trap too).
end_cases() {
    [[ $BASHPID == "$$" ]] || return 0
    local pid
    for pid in $(cat "$work"/*.grand "$work"/*.pid 2>/dev/null); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    end_tmux_cases
}
trap end_cases EXIT

# case_folder CASE ARCHIVE [SETUP]: a folder whose archive notes its pid in
# CASE.child and runs ARCHIVE; SETUP, if given, is the setup program.
# $grand in a body is the file for a grandchild's pid.
case_folder() {
    local dir=$work/$1.dir
    mkdir -p "$dir"
    printf '#!/bin/sh\ngrand="%s"\necho $$ >"%s"\n%s\n' "$work/$1.grand" "$work/$1.child" "$2" \
        >"$dir/vortalin.095"
    chmod 755 "$dir/vortalin.095"
    if [[ -n ${3:-} ]]; then
        printf '#!/bin/sh\n%s\n' "$3" >"$dir/qrxsetup.exe"
        chmod 755 "$dir/qrxsetup.exe"
    fi
}

# start_piped CASE: the installer on CASE's folder with the keys for the two
# pauses and Y from a file, its screens in CASE.screens; pid and status as
# start_case keeps them.
start_piped() {
    printf 'xxy' >"$work/$1.keys"
    (
        cd "$work/$1.dir"
        status=0
        bash -c 'echo $$ >"$1"; exec "$2" --drive C=. --screens "$3"' pid "$work/$1.pid" \
            "$installer" "$work/$1.screens" <"$work/$1.keys" >/dev/null 2>&1 || status=$?
        echo "$status" >"$work/$1.status"
    ) 2>/dev/null &
}

# The installer with its children on the terminal itself.
printf '#!/bin/sh\nexec "%s" --children-on-terminal "$@"\n' "$installer" >"$work/on-terminal"
chmod 755 "$work/on-terminal"

# to_the_archive MODE CASE: the installation started, until the archive runs.
to_the_archive() {
    if [[ $1 == piped ]]; then
        start_piped "$2"
    else
        if [[ $1 == terminal ]]; then
            installer=$work/on-terminal start_case "$2" "$work/$2.dir"
        else
            start_case "$2" "$work/$2.dir"
        fi
        to_question "$2"
        tmux_ send-keys -t "$2" y
    fi
    wait_file "$work/$2.child"
}

expect_status() {
    wait_file "$work/$1.status"
    [[ $(cat "$work/$1.status") == "$2" ]] || fail "$1: status $(cat "$work/$1.status"), not $2"
}

# expect_gone CASE FILE: the process whose pid FILE holds has ended (the
# installer gives leftovers two seconds before it kills them); a zombie that
# nobody reaps counts as ended.
expect_gone() {
    local pid
    pid=$(cat "$2")
    for _ in $(seq 300); do
        [[ $(ps -o stat= -p "$pid" || true) == Z* || -z $(ps -o stat= -p "$pid" || true) ]] &&
            return 0
        sleep 0.1
    done
    fail "$1: $pid ($2) still runs after the installer ended"
}

# expect_shown MODE CASE TEXT: TEXT on the final screen (of the PC's: a
# child on the terminal itself is drawn over).
expect_shown() {
    if [[ $1 == terminal ]]; then
        return 0
    elif [[ $1 == piped ]]; then
        grep -qF -- "$3" "$work/$2.screens" || {
            tail -27 "$work/$2.screens" >&2
            fail "$2: \"$3\" is not on the screen"
        }
    else
        wait_for "$2" "$3"
    fi
}

# A grandchild that ignores SIGTERM and SIGHUP, its pid in $grand before the
# child goes on.
stubborn='sh -c '\''trap "" TERM HUP; echo $$ >"$1"; exec sleep 1000'\'' x "$grand" &
while [ ! -s "$grand" ]; do sleep 0.01; done'

# Ended from outside: SIGTERM to the installer ends the child and its group,
# the grandchild that ignores it after the grace time.
case_term_group() {
    case_folder "$1" "$stubborn"'
sleep 1000 & wait'
    to_the_archive "$2" "$1"
    wait_file "$work/$1.grand"
    kill -TERM "$(cat "$work/$1.pid")"
    expect_status "$1" 143
    expect_gone "$1" "$work/$1.child"
    expect_gone "$1" "$work/$1.grand"
}

# Left behind at a normal end: in the child's group, and in a session of its
# own (setsid).
case_left_in_group() {
    case_folder "$1" "$stubborn"
    to_the_archive "$2" "$1"
    expect_status "$1" 0
    expect_gone "$1" "$work/$1.grand"
}

case_left_in_session() {
    case_folder "$1" 'setsid sh -c '\''trap "" TERM HUP; echo $$ >"$1"; exec sleep 1000'\'' x "$grand" &
while [ ! -s "$grand" ]; do sleep 0.01; done'
    to_the_archive "$2" "$1"
    expect_status "$1" 0
    expect_gone "$1" "$work/$1.grand"
}

# A grandchild that writes for ever holds the output open: the installation
# goes on to its end, the setup program runs.
case_left_writing() {
    case_folder "$1" 'sh -c '\''trap "" HUP; echo $$ >"$1"; exec yes'\'' x "$grand" &
while [ ! -s "$grand" ]; do sleep 0.01; done' "echo 'SETUP RAN'; echo ran >'$work/$1.setup'"
    to_the_archive "$2" "$1"
    expect_status "$1" 0
    expect_gone "$1" "$work/$1.grand"
    [[ -s $work/$1.setup ]] || fail "$1: the setup program did not run"
    expect_shown "$2" "$1" "SETUP RAN"
}

# A child that stops itself is continued and finishes.
case_stops_itself() {
    case_folder "$1" 'kill -STOP $$
echo "ARCHIVE CONTINUED"
echo continued >"$grand.continued"'
    to_the_archive "$2" "$1"
    expect_status "$1" 0
    [[ -s $work/$1.grand.continued ]] || fail "$1: the archive did not go on after its stop"
    expect_shown "$2" "$1" "ARCHIVE CONTINUED"
}

# The archive's output ends inside a terminal string (ESC ]): the setup
# program's text is shown all the same.
case_cut_sequence() {
    case_folder "$1" 'printf "ARCHIVE\033]0;title"' 'echo "SETUP TEXT"'
    to_the_archive "$2" "$1"
    expect_status "$1" 0
    expect_shown "$2" "$1" "SETUP TEXT"
}

# A UTF-8 character cut at the archive's end (E2 94 of U+2500) is one
# replacement there; the setup program's stray continuation byte (80h) is
# one of its own, never joined to it into a box line.
case_cut_character() {
    case_folder "$1" 'printf "X\342\224"' 'printf "\200Y\n"'
    to_the_archive "$2" "$1"
    expect_status "$1" 0
    expect_shown "$2" "$1" "X■■Y"
}

# CASES (a pattern, default all) picks cases by name, such as piped-stops-*.
# Modes: tmux (the child on the installer's pseudo-terminal), piped (keys
# from a file, the child's output through a pipe), terminal (tmux, the child
# on the terminal itself: its output is not decoded).
for mode in tmux piped terminal; do
    for kind in term_group left_in_group left_in_session left_writing stops_itself \
        cut_sequence cut_character; do
        [[ $mode != terminal || $kind != cut_* ]] || continue
        name=$mode-${kind//_/-}
        # shellcheck disable=SC2053 # CASES is a pattern
        [[ $name == ${CASES:-*} ]] || continue
        "case_$kind" "$name" "$mode"
    done
done
echo "PASS"
