#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A write that fails ends the run with a message naming the file and the
# reason, and status 125: the screens or trace file on /dev/full, standard
# output on /dev/full, the trace past the file size limit (ulimit -f), there
# also with the terminal's modes given back. A pipe without a reader on
# standard output ends the program quietly with status 141.
#   write_failures.sh QUORLIX_INSTALL QUORLIX_COMMAND
set -euo pipefail

installer=$(realpath "$1")
command=$(realpath "$2")
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"
mkdir "$work/c"
touch "$work/c/one.txt"

# expect_failure NAME TEXT COMMAND...: status 125 and TEXT on standard error.
expect_failure() {
    local name=$1 text=$2 status=0
    shift 2
    "$@" 2>"$work/$name.err" || status=$?
    [ "$status" = 125 ] || fail "$name: status $status, not 125 ($(cat "$work/$name.err"))"
    grep -qF -- "$text" "$work/$name.err" || fail "$name: no \"$text\" in: $(cat "$work/$name.err")"
}

cd "$work/c"
expect_failure screens_full "cannot write the screens file /dev/full: No space left on device" \
    "$installer" --drive C=. --screens /dev/full </dev/null
expect_failure trace_full "cannot write the trace file /dev/full: No space left on device" \
    "$installer" --drive C=. --trace /dev/full </dev/null
expect_failure output_full "cannot write standard output: No space left on device" \
    "$command" --drive C=. /C dir/w </dev/null >/dev/full
expect_failure trace_limit "cannot write the trace file $work/limited.trace: File too large" \
    bash -c 'ulimit -f 4; exec "$@"' sh "$installer" --drive C=. --trace "$work/limited.trace" \
    </dev/null
[ "$(stat -c %s "$work/limited.trace")" -le 4096 ] || fail "the trace grew past the limit"

# Standard output a pipe whose reader is gone before anything is written: the
# program ends quietly, with the status of one ended by SIGPIPE, as the usual
# tools do.
python3 - "$command" <<'PY' || fail "a pipe without a reader did not end the program quietly"
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
run = subprocess.run([sys.argv[1], "/C", "dir/w"], stdin=subprocess.DEVNULL, stdout=write_end,
                     stderr=subprocess.PIPE)
message = run.stderr.decode()
if run.returncode != 141 or message:
    sys.exit(f"status {run.returncode}, message {message!r}")
PY

# In a terminal under a plain sh: the file size limit reached while raw.
cat >"$work/limit.sh" <<'SCRIPT'
dir=$1 installer=$2
cd "$dir/c"
stty -g >"$dir/limit.before"
status=0
(ulimit -f 4; exec "$installer" --drive C=. --trace "$dir/tty.trace") 2>"$dir/limit.err" || status=$?
stty -g >"$dir/limit.after"
echo "$status" >"$dir/limit.status"
sleep 60
SCRIPT
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s limit sh "$work/limit.sh" "$work" "$installer"
wait_file "$work/limit.status"
[ "$(cat "$work/limit.status")" = 125 ] || fail "in the terminal: status $(cat "$work/limit.status"), not 125"
grep -qF "File too large" "$work/limit.err" || fail "in the terminal: $(cat "$work/limit.err")"
same_modes limit
echo "PASS"
