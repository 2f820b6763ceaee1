#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-command as a user runs it on a real folder: "/C dir/w" lists it,
# "/C del" and "/C ren" change it, a host script on the drive runs with its
# tail as arguments and its exit status comes back.
#   command_folder.sh QUORLIX_COMMAND
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

program=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../../tests/support/shell_test.sh
source "$(dirname "$0")/../../tests/support/shell_test.sh"
make_work_folder
cd "$work"
printf 'text' >readme.txt
printf 'archive' >vortalin.095
printf 'old' >go-qrx.exe
mkdir subdir
printf '#!/bin/sh\nprintf "[%%s]" "$@" > args.txt\nexit 5\n' >tool.com
chmod +x tool.com

"$program" --screens screens.txt /C dir/w </dev/null || fail "dir/w ended with status $?"
for name in README.TXT VORTALIN.095 GO-QRX.EXE '\[SUBDIR\]' 'file(s)' 'bytes free'; do
    grep -q "$name" screens.txt || fail "dir/w does not show $name"
done

"$program" /C del go-qrx.exe </dev/null
[[ ! -e go-qrx.exe ]] || fail "del left go-qrx.exe"
"$program" /C ren vortalin.095 vortalin.exe </dev/null
[[ -e vortalin.exe || -e VORTALIN.EXE ]] || fail "ren did not rename vortalin.095"

status=0
"$program" /C tool one "t w" </dev/null || status=$?
[[ $status -eq 5 ]] || fail "tool's exit status came back as $status"
[[ $(cat args.txt) == '[one][t][w]' ]] || fail "tool got $(cat args.txt)"

# A child's output is on the PC's screen (and so in the stream of its text on
# standard output), or with --children-on-terminal on standard output only.
printf '#!/bin/sh\necho "said $1"\n' >say.com
chmod +x say.com
"$program" --screens said.txt /C say here </dev/null >said.out
grep -q "said here" said.txt || fail "the child's output is not on the PC's screen"
[ "$(grep -c "said here" said.out)" -eq 1 ] || fail "the child's output is not once in the stream"
"$program" --children-on-terminal --screens direct.txt /C say there </dev/null >direct.out
grep -q "said there" direct.out || fail "--children-on-terminal: the output is not on standard output"
! grep -q "said there" direct.txt || fail "--children-on-terminal: the output is on the PC's screen"

"$program" --screens missing.txt /C nosuch </dev/null || true
grep -q "Bad command or file name" missing.txt || fail "no message for a missing program"
# The exit status of /C: 0, the code of EXIT, 1 for a command that failed,
# 127 for one not found.
status_of() {
    local status=0
    "$program" "$@" </dev/null >/dev/null || status=$?
    echo "$status"
}
[[ $(status_of /C ver) -eq 0 ]] || fail "/C ver did not end with 0"
[[ $(status_of /C exit 9) -eq 9 ]] || fail "/C exit 9 did not end with 9"
[[ $(status_of /C del nothere.txt) -eq 1 ]] || fail "/C del of a missing file did not end with 1"
[[ $(status_of /C nosuch) -eq 127 ]] || fail "/C nosuch did not end with 127"

# Lines piped in as a Linux user writes them, each ended by an LF.
status=0
printf 'ver\nexit 6\n' | "$program" --screens piped.txt >/dev/null || status=$?
[[ $status -eq 6 ]] || fail "piped lines ended with status $status, not 6"
grep -q 'DOS version 5.00' piped.txt || fail "the piped VER was not carried out"
grep -qF 'C:\>exit 6' piped.txt || fail "the piped EXIT is not shown on a prompt line of its own"
echo "PASS"
