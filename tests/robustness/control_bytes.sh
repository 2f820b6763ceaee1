#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Messages that repeat what the user gave (a folder, a drive letter, a
# variable, a file name, an option) never carry its control bytes to the
# terminal: bytes below 20h and 7Fh show as \xHH.
#   control_bytes.sh QUORLIX_INSTALL QUORLIX_COMMAND
set -euo pipefail

installer=$(realpath "$1")
command=$(realpath "$2")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder

esc=$'\e' bel=$'\a' del=$'\x7f'
# A screens file that cannot be written, by a name with an escape sequence.
ln -s /dev/full "$work/full${esc}[31m"
# Each case: its name, the status expected and the arguments, separated by |.
cases=(
    "write-failure|125|--screens|$work/full${esc}[31m"
    "missing-folder|125|--drive|C=$work/no${esc}[31m-such"
    "bad-letter|125|--drive|${esc}]0;title${bel}=$work"
    "same-letter|125|--drive|D=$work|--drive|D=$work/${esc}[2J"
    "not-a-folder|125|--drive|C=/dev/null${esc}c"
    "bad-setting|125|--env|NO${esc}[5mVALUE"
    "screens-file|125|--screens|$work/no/such${esc}[?25l"
    "trace-file|125|--trace|$work/no/such${del}${esc}[H"
    "display-choice|125|--display|stream${esc}[1m"
    "unknown-option|125|--bo${esc}[31mgus"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r -a words <<<"$entry"
    name=${words[0]} expected=${words[1]}
    for program in "$installer" "$command"; do
        status=0
        "$program" "${words[@]:2}" </dev/null >/dev/null 2>"$work/errors" || status=$?
        [[ $status == "$expected" ]] ||
            fail "$name: status $status, not $expected ($(cat "$work/errors"))"
        # Only the line ends are control bytes.
        if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/errors"; then
            od -c "$work/errors" >&2
            fail "$name: $(basename "$program") wrote a control byte on standard error"
        fi
        grep -qF '\x1b' "$work/errors" ||
            fail "$name: the escape byte is not shown as \\x1b: $(cat "$work/errors")"
    done
done
echo "PASS"
