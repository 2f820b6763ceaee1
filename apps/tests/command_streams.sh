#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-command in pipes, as shell users run it: lines piped in without
# EXIT (and a last line without a line end), standard output closed early by
# head, DIR's totals over a folder of more than 65,536 files, and /?.
#   command_streams.sh QUORLIX_COMMAND
set -euo pipefail

program=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../../tests/support/shell_test.sh
source "$(dirname "$0")/../../tests/support/shell_test.sh"
make_work_folder
cd "$work"
mkdir small many
printf 'abc' >small/present.txt

# Piped input: each case is input|exit status|a line the output holds|a line
# it must not hold. Without EXIT the end of the input ends the interpreter
# with the last command's code, quietly; a last line without a line end is
# carried out.
cases=(
    'ver\n|0|QUORLIX emulated PC, DOS version 5.00|'
    'echo first\necho last|0|last|'
    'echo one\r\necho two\r|0|two|'
    'ver\ndel nothere.txt|1|File not found|'
    'del nothere.txt\nver\n|0|QUORLIX emulated PC, DOS version 5.00|'
    'nosuchprogram|127|Bad command or file name|'
    'exit 4\necho never|4||never'
    'echo shown\x1aver\n|0|shown|DOS version'
    'echo last\x1a|0|last|'
    '|0|C:\>|'
)
for case in "${cases[@]}"; do
    IFS='|' read -r input status present absent <<<"$case"
    got=0
    # shellcheck disable=SC2059
    printf "$input" | "$program" --drive C=small >out.txt 2>err.txt || got=$?
    [[ $got -eq $status ]] || fail "input \"$input\": status $got, not $status ($(cat err.txt))"
    [[ ! -s err.txt ]] || fail "input \"$input\": wrote to standard error: $(cat err.txt)"
    [[ -z $present ]] || grep -qxF -- "$present" <(tr -d '\r' <out.txt | sed 's/ *$//') ||
        fail "input \"$input\": no line \"$present\" in: $(cat out.txt)"
    [[ -z $absent ]] || ! grep -qF -- "$absent" out.txt || fail "input \"$input\": shows \"$absent\""
done
# DIR /P with nobody left to press a key lists on to the end.
for i in $(seq 1 40); do : >"small/f$i.txt"; done
printf 'dir /p\n' | "$program" --drive C=small >out.txt 2>err.txt ||
    fail "dir /p at the end of the input ended with $? ($(cat err.txt))"
grep -q '^ *41 file(s)' out.txt || fail "dir /p did not list to the end: $(tail -3 out.txt)"

# A folder of 70,003 files: DIR counts them all and adds up their bytes
# past 65,535.
(cd many && seq -f 'f%05g' 1 70000 | xargs touch)
head -c 40000 /dev/zero >many/big1.dat
head -c 40000 /dev/zero >many/big2.dat
head -c 1 /dev/zero >many/big3.dat
"$program" --drive C=many /C dir </dev/null >out.txt || fail "dir of 70,003 files ended with $?"
grep -qE '^ +70,003 file\(s\) +80,001 bytes' out.txt ||
    fail "dir of 70,003 files says: $(grep 'file(s)' out.txt)"
"$program" --drive C=many /C dir/w </dev/null >out.txt || fail "dir/w of 70,003 files ended with $?"
grep -qE '^ +70,003 file\(s\)' out.txt || fail "dir/w of 70,003 files says: $(grep 'file(s)' out.txt)"

# Standard output closed by head: the program ends quietly, with the status
# of a program that SIGPIPE ended, as the usual tools do. Writes that fail
# on a file are still reported (write_failures.sh).
for command in dir dir/w; do
    set +o pipefail
    "$program" --drive C=many /C "$command" </dev/null 2>err.txt | head -n 1 >/dev/null
    got=${PIPESTATUS[0]}
    set -o pipefail
    [[ $got -eq 141 ]] || fail "/C $command | head: status $got, not 141"
    [[ ! -s err.txt ]] || fail "/C $command | head: wrote to standard error: $(cat err.txt)"
done
set +o pipefail
printf 'dir /p\n' | "$program" --drive C=many --screens - 2>err.txt | head -n 1 >/dev/null
got=${PIPESTATUS[1]}
set -o pipefail
[[ $got -eq 141 && ! -s err.txt ]] || fail "--screens - | head: status $got, $(cat err.txt)"

# /? shows the interpreter's help and ends, with no prompt; /C DIR /? still
# shows DIR's.
"$program" /? </dev/null >out.txt 2>err.txt || fail "/? ended with $?"
grep -qF 'COMMAND [/C command]' out.txt || fail "/? shows: $(cat out.txt)"
! grep -qF 'C:\>' out.txt || fail "/? started the prompt"
"$program" /C dir /? </dev/null >out.txt || fail "/C dir /? ended with $?"
grep -qF 'DIR [drive:][path][filename] [/P] [/W]' out.txt || fail "/C dir /? shows: $(cat out.txt)"
echo "PASS"
