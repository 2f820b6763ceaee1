#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Host programs (a "#!" script, an ELF program) in a mounted folder run only
# when the user allows it: --host-programs, or QUORLIX_HOST_PROGRAMS=1.
# Without it loading one fails as DOS fails on a file it cannot run (the
# interpreter's "Invalid program file format", 4Bh's error 0Bh in the trace),
# and standard error names the option once per run.
#   host_programs.sh QUORLIX_COMMAND
set -euo pipefail

program=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../../tests/support/shell_test.sh
source "$(dirname "$0")/../../tests/support/shell_test.sh"
make_work_folder
cd "$work"
unset QUORLIX_HOST_PROGRAMS
mkdir c
printf '#!/bin/sh\ntouch script.ran\n' >c/game.com
cp "$(command -v touch)" c/tool.com
chmod +x c/game.com c/tool.com
hint='is a host program (ELF or #!) and was not run; host programs in the mounted folders run only with --host-programs (or QUORLIX_HOST_PROGRAMS=1)'

# run NAME VARIABLE=VALUE [OPTION]: /C NAME, its status in $status.
run() {
    local name=$1 variable=$2
    shift 2
    status=0
    env "$variable" "$program" --drive C=c "$@" --trace trace.txt /C "$name" elf.ran \
        </dev/null >out.txt 2>err.txt || status=$?
}

for name in game tool; do
    for environment in QUORLIX_OTHER=1 QUORLIX_HOST_PROGRAMS=0 QUORLIX_HOST_PROGRAMS=yes; do
        run "$name" "$environment"
        [[ $status -eq 126 ]] || fail "$name ($environment): status $status, not 126"
        grep -qxF "Invalid program file format - $name.com" <(tr -d '\r' <out.txt | sed 's/ *$//') ||
            fail "$name ($environment): no DOS message in: $(cat out.txt)"
        grep -q '^21.4B .*-> CF=1 AX=000Bh' trace.txt ||
            fail "$name ($environment): load and execute did not fail with 0Bh: $(grep 21.4B trace.txt)"
        [[ $(cat err.txt) == "quorlix-command: ${name^^}.COM $hint" ]] ||
            fail "$name ($environment): standard error was: $(cat err.txt)"
        [[ ! -e c/script.ran && ! -e c/elf.ran ]] || fail "$name ($environment): the host program ran"
    done
    for allowed in QUORLIX_HOST_PROGRAMS=1 --host-programs; do
        if [[ $allowed == --* ]]; then run "$name" QUORLIX_OTHER=1 "$allowed"; else run "$name" "$allowed"; fi
        [[ $status -eq 0 ]] || fail "$name ($allowed): status $status, not 0 ($(cat err.txt))"
        [[ ! -s err.txt ]] || fail "$name ($allowed): standard error was: $(cat err.txt)"
        [[ -e c/script.ran || -e c/elf.ran ]] || fail "$name ($allowed): the host program did not run"
        rm -f c/script.ran c/elf.ran
    done
done

# At the prompt the hint comes once, for the first program refused, however
# many are; the DOS programs of the folder still run.
printf '\xb8\x07\x4c\xcd\x21' >c/dosprog.com # mov ax,4C07h; int 21h
status=0
printf 'game\ntool\ngame\ndosprog\nexit\n' | "$program" --drive C=c >out.txt 2>err.txt || status=$?
[[ $status -eq 7 ]] || fail "the prompt's EXIT after the DOS program ended with $status, not 7"
[[ $(cat err.txt) == "quorlix-command: GAME.COM $hint" ]] ||
    fail "the prompt's standard error was: $(cat err.txt)"
[[ $(grep -c 'Invalid program file format' out.txt) -eq 3 ]] ||
    fail "the prompt did not refuse each host program: $(cat out.txt)"
echo "PASS"
