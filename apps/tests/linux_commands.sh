#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Both programs as Linux commands: what they write to standard error for a
# bad command line and with what status, --help and --version, the man pages
# made from them, and the tree that cmake --install makes.
#   linux_commands.sh QUORLIX_INSTALL QUORLIX_COMMAND MAN_FOLDER BUILD_FOLDER
set -euo pipefail

install_program=$(realpath "$1")
command_program=$(realpath "$2")
man_folder=$3
build_folder=$4
# shellcheck source-path=SCRIPTDIR source=../../tests/support/shell_test.sh
source "$(dirname "$0")/../../tests/support/shell_test.sh"
make_work_folder
cd "$work"
mkdir a b
touch plain

# Each case: status|first line of standard error|arguments (one per line in
# the field, split at ';').
check_errors() {
    local program=$1 name
    name=$(basename "$program")
    shift
    local case status message arguments
    for case in "$@"; do
        IFS='|' read -r status message arguments <<<"$case"
        local -a argv=()
        IFS=';' read -r -a argv <<<"$arguments"
        local got=0
        "$program" "${argv[@]}" </dev/null >/dev/null 2>stderr || got=$?
        [[ $got -eq $status ]] || fail "$name ${argv[*]}: status $got, not $status"
        [[ $(head -n 1 stderr) == "$name: $message" ]] ||
            fail "$name ${argv[*]}: stderr \"$(head -n 1 stderr)\", not \"$name: $message\""
    done
}
long_tail=$(printf 'x%.0s' $(seq 127))
for program in "$install_program" "$command_program"; do
    check_errors "$program" \
        "125|--drive C=plain: not a folder|--drive;C=plain" \
        "125|--drive C=nothere: No such file or directory|--drive;C=nothere" \
        "125|--drive c=b: drive C: is given already (--drive C=a)|--drive;C=a;--drive;c=b" \
        "125|--drive D=a: drive D: is given already (--drive D=a)|--drive;D=a;--drive;D=a" \
        "125|--drive Z=a: Z: is the emulated PC's built-in drive; take a letter from A to Y|--drive;Z=a" \
        "125|--drive takes LETTER=FOLDER with a letter from A to Y, not \"1=a\"|--drive;1=a" \
        "125|--env takes NAME=VALUE, not \"PATH\"|--env;PATH" \
        "125|--env takes NAME=VALUE, not \"\"|--en=" \
        "125|--trace is given 2 times; it takes one value|--trace;a;--tr;b" \
        "125|--env needs a value (NAME=VALUE)|--env" \
        "125|there is no option --nosuch|--nosuch;--help" \
        "125|--d could be --drive, --dos-version or --display; write more of it|--d;C=a" \
        "125|--dos-version takes a version from 2.00 to 99.99 such as 3.30, not \"3.300\"|--dos-version;3.300" \
        "125|--children-on-terminal takes no value|--children-on-terminal=1" \
        "125|there is no option -5|-5" \
        "125|cannot open the screens file nothere/s.txt: No such file or directory|--screens;nothere/s.txt" \
        "125|cannot open the trace file nothere/t.txt: No such file or directory|--trace;nothere/t.txt" \
        "125|the arguments make a DOS command tail of 128 bytes; DOS allows at most 126|$long_tail"
done
# A fault of the options is followed by the pointer to --help.
"$install_program" --nosuch 2>stderr && fail "--nosuch was taken"
[[ $(sed -n 2p stderr) == "Try 'quorlix-install --help' for more information." ]] ||
    fail "--nosuch: no pointer to --help but \"$(sed -n 2p stderr)\""
# From the first argument on, and after --, every word goes to DOS as it is.
"$command_program" --drive=C=a /C echo --help -5 '[a,b]' -- /C </dev/null >out.txt ||
    fail "/C echo with options after it ended with $?"
[[ $(cat out.txt) == "--help -5 [a,b] -- /C" ]] || fail "/C echo printed \"$(cat out.txt)\""
"$command_program" --dr C=a -- /C echo -h </dev/null >out.txt || fail "-- /C echo -h ended with $?"
[[ $(cat out.txt) == "-h" ]] || fail "-- /C echo -h printed \"$(cat out.txt)\""
# Out of input at a pause. (At the interpreter's prompt the end of the input
# ends it quietly: command_streams.sh.)
check_errors "$install_program" "125|end of input while the program waits for a key|"

# --help and --version on standard output, status 0.
for program in "$install_program" "$command_program"; do
    name=$(basename "$program")
    "$program" --help >"$name.help" 2>stderr || fail "$name --help ended with $?"
    [[ ! -s stderr ]] || fail "$name --help wrote to standard error"
    for option in --drive --env --unset-env --screens --trace --host-programs --help --version; do
        grep -q -- "$option" "$name.help" || fail "$name --help does not list $option"
    done
    grep -q '^Exit status:' "$name.help" || fail "$name --help does not give the exit statuses"
    awk 'length > 80 { exit 1 }' "$name.help" || fail "$name --help has lines over 80 columns"
    for status in N 125 126 '128+n'; do
        grep -q "^  $status  *[A-Za-z]" "$name.help" ||
            fail "$name --help does not explain exit status $status"
    done
    "$program" --version >"$name.version" || fail "$name --version ended with $?"
    [[ $(sed -n 1p "$name.version") =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
        fail "$name --version's first line is \"$(sed -n 1p "$name.version")\""
    [[ $(sed -n 2p "$name.version") == "Copyright (C) "[0-9]*" The QUORLIX Install developers." ]] ||
        fail "$name --version does not give the copyright: \"$(sed -n 2p "$name.version")\""
    [[ $(sed -n 3p "$name.version") == "License GPLv2+: GNU GPL version 2 or later "* ]] ||
        fail "$name --version does not name the licence: \"$(sed -n 3p "$name.version")\""
done
# quorlix-command's help names the /C form and every command that the
# interpreter's own HELP lists.
grep -q '/C COMMAND' quorlix-command.help || fail "quorlix-command --help does not give /C"
# ... and the keys of the prompt's line editor.
for key in Left Right Home End Backspace Del Ins Esc F1 F3 Up Down Ctrl-C; do
    grep -qE "^  .*\b$key\b" quorlix-command.help || fail "quorlix-command --help does not list $key"
done
"$command_program" --screens help.screens /C help </dev/null >/dev/null
commands=$(grep -oE '^[A-Z]+(, [A-Z]+)? +[A-Z][a-z]' help.screens | grep -oE '^[A-Z]+(, [A-Z]+)?')
[[ $(wc -l <<<"$commands") -ge 9 ]] || fail "HELP listed only: $commands"
while read -r names; do
    grep -qF "  $names " quorlix-command.help || fail "quorlix-command --help does not list $names"
done <<<"$commands"

# The man pages: made from --help, so each option and command is in them;
# man shows them.
for program in "$install_program" "$command_program"; do
    name=$(basename "$program")
    page="$man_folder/$name.1"
    [[ -s $page ]] || fail "no man page $page"
    MANWIDTH=100 man -l "$page" >"$name.man" 2>/dev/null || fail "man -l $page failed"
    grep -q "^NAME" "$name.man" || fail "$name.1 has no NAME section"
    grep -q "$name - $(sed -n 1p "$name.help")" "$name.man" ||
        fail "$name.1's NAME is not the first line of --help"
    for option in $(grep -oE -- '--[a-z][a-z-]*' "$name.help" | sort -u); do
        grep -q -- "$option" "$name.man" || fail "$name.1 does not show $option from --help"
    done
    # The sections beside --help's: examples, files with the demo's place,
    # the environment, the related pages, the licence under its own heading.
    for section in EXAMPLES FILES ENVIRONMENT 'SEE ALSO' COPYRIGHT; do
        grep -q "^$section\$" "$name.man" || fail "$name.1 has no $section section"
    done
    sed -n '/^FILES$/,/^[A-Z]/p' "$name.man" | grep -q '/usr/share/quorlix/demo$' ||
        fail "$name.1's FILES does not give the demo folder"
    for variable in PATH COMSPEC TERM NO_COLOR QUORLIX_HOST_PROGRAMS; do
        sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' "$name.man" | grep -q "^  *$variable\b" ||
            fail "$name.1's ENVIRONMENT does not give $variable"
    done
    sed -n '/^COPYRIGHT$/,/^[A-Z]/p' "$name.man" | grep -q 'License GPLv2+' ||
        fail "$name.1 does not give the licence under COPYRIGHT"
    sed -n '/^Exit status:$/,/^[A-Z]/p' "$name.man" | grep -q 'License' &&
        fail "$name.1 gives the licence under the exit statuses"
done
while read -r names; do
    grep -qF "$names" quorlix-command.man || fail "quorlix-command.1 does not list $names"
done <<<"$commands"
grep -q 'Line editing at the prompt' quorlix-command.man ||
    fail "quorlix-command.1 does not give the line-editing keys"

# cmake --install under a prefix: both programs, INSTALL.COM and the DOS
# demo folder, the man pages, the completion script, the copyright and the
# changelog.
cmake --install "$build_folder" --prefix "$work/prefix" >install.log 2>&1 ||
    { cat install.log >&2; fail "cmake --install failed"; }
for file in bin/quorlix-install bin/quorlix-command share/quorlix/INSTALL.COM \
    share/man/man1/quorlix-install.1.gz share/man/man1/quorlix-command.1.gz \
    share/bash-completion/completions/quorlix-install \
    share/bash-completion/completions/quorlix-command share/quorlix/demo/INSTALL.COM \
    share/quorlix/demo/VORTALIN.095 share/doc/quorlix/copyright share/doc/quorlix/changelog.gz; do
    [[ -s "$work/prefix/$file" ]] || fail "cmake --install did not install $file"
done
"$work/prefix/bin/quorlix-command" /C exit 4 </dev/null >/dev/null && status=0 || status=$?
[[ $status -eq 4 ]] || fail "the installed quorlix-command ended /C exit 4 with $status"
# The DOS version a program on the CPU asks for (21h 30h), given back as its
# return code: AL the major number (VMAJOR.COM), AH the minor (VMINOR.COM).
printf '\xb4\x30\xcd\x21\xb4\x4c\xcd\x21' >a/VMAJOR.COM
printf '\xb4\x30\xcd\x21\x88\xe0\xb4\x4c\xcd\x21' >a/VMINOR.COM
for case in ":5:0" "3.30:3:30" "3.3:3:30" "6.22:6:22" "7.10:7:10" "2:2:0"; do
    IFS=: read -r version major minor <<<"$case"
    option=()
    [[ -n $version ]] && option=(--dos-version "$version")
    for part in major minor; do
        "$command_program" --drive C=a "${option[@]}" /C "v$part" </dev/null >/dev/null &&
            status=0 || status=$?
        [[ $status -eq ${!part} ]] || fail "--dos-version ${version:-(none)}: $part $status, not ${!part}"
    done
    # VER tells the same version, the minor number in two digits.
    shown=$("$command_program" --drive C=a "${option[@]}" /C ver </dev/null | tr -d '\r')
    expected="DOS version $major.$(printf '%02d' "$minor")"
    [[ $shown == *"$expected"* ]] || fail "--dos-version ${version:-(none)}: VER shows '$shown'"
done

# A DOS program's return codes, those the front end once used for its own
# failures among them, come through as they are, without a message.
for code in 1 2 3 5 6 124 200 255; do
    "$command_program" --drive C=a /C exit "$code" </dev/null >/dev/null 2>stderr && status=0 ||
        status=$?
    [[ $status -eq $code && ! -s stderr ]] ||
        fail "/C exit $code ended with $status: $(cat stderr)"
done
cmp -s "$build_folder/INSTALL.COM" "$work/prefix/share/quorlix/INSTALL.COM" ||
    fail "the installed INSTALL.COM is not the one built"

# The completion, in bash itself: completion_tmux.sh.
echo "PASS"
