#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-command's search for a program, on real folders: it runs the first
# program that it finds in the current directory or along PATH; one that is
# there but cannot be loaded ends the search with DOS's reason, and a good
# program of the same name later on the way is not run.
#   command_programs.sh QUORLIX_COMMAND
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

program=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../../tests/support/shell_test.sh
source "$(dirname "$0")/../../tests/support/shell_test.sh"
make_work_folder
cd "$work"

# The files a case lays out, as FOLDER/NAME:KIND. good: a script that notes
# its run and ends with 5; script: a script whose interpreter is not there;
# large: a file too large for a COM image; dir: a directory.
lay_out() {
    local entry place kind
    for entry in "$@"; do
        place=${entry%%:*}
        kind=${entry#*:}
        mkdir -p "$(dirname "$place")"
        case $kind in
            good) printf '#!/bin/sh\necho ran > "%s.ran"\nexit 5\n' "$work/$place" >"$place" ;;
            script) printf '#!/nonexistent/interpreter\n' >"$place" ;;
            large) head -c 70000 /dev/zero >"$place" ;;
            dir) mkdir "$place" ;;
        esac
        [[ $kind == dir || $kind == large ]] || chmod +x "$place"
    done
}

# Each case: the files|the command|its exit status|the line it shows|the
# program that must have run, or none. C: is here/, and PATH names a folder
# that is not there before D:\ (path/).
cases=(
    'here/tool.com:script path/tool.com:good|tool|126|Invalid program file format - tool.com|'
    'here/tool.com:large here/tool.exe:good|tool|126|Invalid program file format - tool.com|'
    'path/tool.com:script|tool|126|Invalid program file format - D:\tool.com|'
    'here/tool.com:dir path/tool.com:good|tool|5||path/tool.com'
    'here/tool.exe:good path/tool.com:good|tool|5||here/tool.exe'
    'here/tool.com:dir|tool|127|Bad command or file name|'
    '|tool|127|Bad command or file name|'
)
for case in "${cases[@]}"; do
    IFS='|' read -r files command status line ran <<<"$case"
    rm -rf here path
    mkdir here path
    # shellcheck disable=SC2086
    lay_out $files
    got=0
    # shellcheck disable=SC1003 # a DOS path ending in a backslash
    "$program" --drive C=here --drive D=path --env 'PATH=C:\NOWHERE;D:\' /C "$command" \
        </dev/null >out.txt 2>err.txt || got=$?
    [[ $got -eq $status ]] || fail "$files: status $got, not $status ($(cat err.txt))"
    [[ -z $line ]] || grep -qxF -- "$line" <(tr -d '\r' <out.txt | sed 's/ *$//') ||
        fail "$files: no line \"$line\" in: $(cat out.txt)"
    for marker in here/*.ran path/*.ran; do
        [[ -e $marker ]] || continue
        [[ $marker == "$ran.ran" ]] || fail "$files: ${marker%.ran} ran"
    done
    [[ -z $ran || -e $ran.ran ]] || fail "$files: $ran did not run"
done

# At the prompt it goes on after the message; EXIT alone then ends with 126.
rm -rf here path
mkdir here path
lay_out here/tool.com:script
status=0
printf 'tool\necho still here\ntool\nexit\n' | "$program" --drive C=here >out.txt 2>&1 || status=$?
[[ $status -eq 126 ]] || fail "the prompt's EXIT after the message ended with $status, not 126"
grep -qF 'still here' out.txt || fail "the prompt did not go on after the message: $(cat out.txt)"
# A DOS program that DOS's break ends (Ctrl-C at its key read) ends /C with
# 130, so that "&&" does not go on; one that reads its key ends with its 0.
# mov ah,8; int 21h; mov ax,4C00h; int 21h
printf '\xb4\x08\xcd\x21\xb8\x00\x4c\xcd\x21' >here/read.com
for keys in '\x03|130|' 'x|0|went on'; do
    IFS='|' read -r typed expected went <<<"$keys"
    status=0
    # shellcheck disable=SC2059 # the keys are printf's escapes
    printf "$typed" | { "$program" --drive C=here /C read >out.txt 2>&1 && echo 'went on' >after.txt; } ||
        status=$?
    [[ $status -eq $expected ]] || fail "/C read with $typed ended with $status, not $expected"
    [[ $(cat after.txt 2>/dev/null) == "$went" ]] || fail "/C read with $typed: && went on wrongly"
    rm -f after.txt
done
echo "PASS"
