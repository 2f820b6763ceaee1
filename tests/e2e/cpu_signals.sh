#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A DOS program in an endless loop with interrupts off (CLI; JMP $) on the
# emulated PC's CPU: SIGTERM, SIGINT and SIGHUP each end the run with
# 128 + n, as for a host child, and nothing is left running.
#   cpu_signals.sh QUORLIX-COMMAND
set -u
command=$1
work=$(mktemp -d)
pid=
# A run that failed a check is still looping: it goes with the test.
trap '[[ -z $pid ]] || kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"

mkdir "$work/c"
printf '\xfa\xeb\xfe' >"$work/c/LOOP.COM"
for signal in TERM INT HUP; do
    trace=$work/trace.$signal
    "$command" --drive C="$work/c" --trace "$trace" /C LOOP </dev/null >/dev/null 2>&1 &
    pid=$!
    # Sent once the loop runs: the program's start is in the trace.
    for _ in $(seq 600); do
        grep -q 'start "LOOP.COM"' "$trace" 2>/dev/null && break
        sleep 0.05
    done
    grep -q 'start "LOOP.COM"' "$trace" || fail "$signal: the program did not start"
    kill -s "$signal" "$pid"
    status=0
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; fail "$signal: still running"; }
    wait "$pid" || status=$?
    pid=
    expected=$((128 + $(kill -l "$signal")))
    [[ $status -eq $expected ]] || fail "$signal: status $status, not $expected"
done
echo PASS
