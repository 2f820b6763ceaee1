#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# DOS programs under an address-space limit (ulimit -v) that a CPU with a
# code generator's buffer of 1 GiB would not fit in: the PC's interpreter
# needs no such buffer, so the program runs and gives its return code, and
# the built-in programs run as well.
#   address_space_limit.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder
limit=600000 # KiB of address space
if ! (ulimit -v "$limit" && "$command" --version >/dev/null 2>&1); then
    # A sanitizer's runtime reserves more than that before the program runs.
    echo "SKIP: this build of the program cannot start under ulimit -v $limit"
    exit 77
fi
mkdir "$work/c"
printf '\xb8\x05\x4c\xcd\x21' >"$work/c/five.com" # mov ax,4C05h; int 21h
status=0
(ulimit -v "$limit" && exec "$command" --drive C="$work/c" /C five) </dev/null >"$work/out" 2>"$work/err" ||
    status=$?
[[ $status -eq 5 ]] || fail "status $status, not 5: $(cat "$work/err")"
[[ ! -s $work/err ]] || fail "standard error was: $(cat "$work/err")"
status=0
(ulimit -v "$limit" && exec "$command" --drive C="$work/c" /C echo fine) </dev/null >"$work/out" 2>&1 ||
    status=$?
[[ $status -eq 0 && $(cat "$work/out") == fine ]] || fail "/C echo: status $status: $(cat "$work/out")"
echo PASS
