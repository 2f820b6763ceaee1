#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The descriptors a host child gets from quorlix-command: none of the
# program's own files (screens, trace) reach it, and with standard output
# closed at the start, the child's output goes nowhere rather than into a
# file the program opened.
#   descriptors.sh QUORLIX_COMMAND
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

program=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder
mkdir "$work/c"
# The child lists where each of its shell's descriptors leads, and writes a
# line to its standard output.
cat >"$work/c/fds.com" <<SCRIPT
#!/bin/sh
for fd in /proc/\$\$/fd/*; do readlink "\$fd"; done >"$work/fds.txt"
echo child-output
SCRIPT
chmod +x "$work/c/fds.com"

"$program" --drive C="$work/c" --screens "$work/screens.txt" --trace "$work/trace.txt" /C fds \
    </dev/null >/dev/null
[ -s "$work/fds.txt" ] || fail "the child did not run"
if grep -E 'screens\.txt|trace\.txt' "$work/fds.txt"; then
    fail "the child got a descriptor of the screens or trace file"
fi

# Standard output closed: the trace file must not take its number.
"$program" --drive C="$work/c" --trace "$work/closed.trace" /C fds </dev/null >&- || true
[ -s "$work/closed.trace" ] || fail "no trace written with standard output closed"
grep -q child-output "$work/closed.trace" && fail "the child's output landed in the trace file"
# All three closed: the program still runs its child and ends normally.
status=0
"$program" --drive C="$work/c" /C fds <&- >&- 2>&- || status=$?
[ "$status" = 0 ] || fail "with descriptors 0 to 2 closed the run ended with status $status"
echo "PASS"
