#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A DOS program's colours in a real terminal (tmux at 80x25): cells written
# with INT 10h 09h and straight into video memory show in their colours,
# blinking until INT 10h 10h 03h turns blinking into bright backgrounds;
# with NO_COLOR they show in bold and reverse instead; and the terminal is
# given back in its own colours and modes.
#   colours_tmux.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source=../support/tmux_server.sh
. "$(dirname "$0")/../support/tmux_server.sh"

mkdir "$work/c"
# mov ax,3; int 10h; mov ax,0959h; mov bx,1Eh; mov cx,10; int 10h;
# mov ax,0B800h; mov es,ax; mov word [es:160],4F52h; mov word [es:320],8E42h;
# mov word [es:322],0F242h; mov ah,0; int 16h; mov ax,1003h; mov bx,0;
# int 10h; mov ah,0; int 16h; int 20h
printf '%b' '\xb8\x03\x00\xcd\x10\xb8\x59\x09\xbb\x1e\x00\xb9\x0a\x00\xcd\x10' \
    '\xb8\x00\xb8\x8e\xc0\x26\xc7\x06\xa0\x00\x52\x4f\x26\xc7\x06\x40\x01\x42\x8e' \
    '\x26\xc7\x06\x42\x01\x42\xf2' \
    '\xb4\x00\xcd\x16\xb8\x03\x10\xbb\x00\x00\xcd\x10\xb4\x00\xcd\x16\xcd\x20' \
    >"$work/c/COLOURS.COM"

# start NAME ENVIRONMENT: COLOURS.COM in a session of its own, in a terminal
# of 256 colours; the terminal's modes before and after are kept.
start() {
    tmux_ -f /dev/null new-session -d -x 80 -y 25 -s "$1" \
        "cd '$work/c'; stty -a >'$work/$1.before'; env TERM=xterm-256color $2 bash -c 'echo \$\$ >\"\$0\"; exec \"\$1\" --drive C=. /C COLOURS.COM' '$work/$1.pid' '$command'; echo \$? >'$work/$1.status'; stty -a >'$work/$1.after'; echo ENDED; sleep 60"
    tmux_ set-option -t "$1" status off >/dev/null
}

# no_attributes_below NAME: the last lines, below the PC's screen, are in the
# terminal's own colours.
no_attributes_below() {
    [ "$(tail -n 3 "$work/$1.screen" | grep -c "$esc\[[0-9;]*[1-9]")" = 0 ] ||
        { cat -v "$work/$1.screen" >&2; fail "$1: attributes stayed after the end"; }
    diff "$work/$1.before" "$work/$1.after" >&2 || fail "$1: the terminal's modes changed"
}

# shown NAME: the pane with its attributes, as tmux gives them.
shown() { tmux_ capture-pane -e -p -t "$1" >"$work/$1.screen"; }

wait_for() {
    for _ in $(seq 300); do
        shown "$1"
        grep -qF -- "$2" "$work/$1.screen" && return 0
        sleep 0.1
    done
    cat -v "$work/$1.screen" >&2
    fail "$1: the terminal never showed \"$2\""
}

# has NAME TEXT: the pane shows TEXT, escape sequences included.
has() { grep -qF -- "$2" "$work/$1.screen" || { cat -v "$work/$1.screen" >&2; fail "$1: no $3"; }; }
lacks() { ! grep -qF -- "$2" "$work/$1.screen" || { cat -v "$work/$1.screen" >&2; fail "$1: $3"; }; }

esc=$'\e'
start colour ""
wait_for colour YYYYYYYYYY
has colour "${esc}[93m${esc}[44mYYYYYYYYYY" "bright yellow on blue"
has colour "${esc}[97m${esc}[41mR" "bright white on red"
has colour "${esc}[5m${esc}[93m${esc}[40mB${esc}[32m${esc}[47mB" \
    "blinking bright yellow on black, then green on light grey"
tmux_ send-keys -t colour Space
wait_for colour "${esc}[100mB"
lacks colour "${esc}[5m" "blinking after it was turned off"
has colour "${esc}[93m${esc}[100mB${esc}[32m${esc}[107mB" \
    "bright yellow on dark grey, then green on white: the bright backgrounds"
tmux_ send-keys -t colour Space
wait_for colour ENDED
no_attributes_below colour

# Ended by a signal while the colours stand: the terminal given back alike.
start signal ""
wait_for signal YYYYYYYYYY
kill -TERM "$(cat "$work/signal.pid")"
wait_for signal ENDED
[ "$(cat "$work/signal.status")" = 143 ] || fail "signal: status $(cat "$work/signal.status"), not 143"
no_attributes_below signal

start plain "NO_COLOR=1"
wait_for plain YYYYYYYYYY
# tmux's own 39 and 49 are the terminal's colours.
! grep -qE "$esc\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7])(;[0-9;]*)?m" "$work/plain.screen" ||
    { cat -v "$work/plain.screen" >&2; fail "plain: a colour with NO_COLOR"; }
has plain "${esc}[1mYYYYYYYYYY" "bold for the bright yellow"
tmux_ send-keys -t plain Space Space
wait_for plain ENDED
echo PASS
