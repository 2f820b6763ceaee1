#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Host children started from their descriptor: an ELF program starts where
# /proc is not mounted (a mount namespace of the test's own, with /proc
# covered), a script there is refused with the reason, and a child's argv[0]
# is its DOS name. Status 77 (skipped) where no namespace can be made.
#   without_proc.sh QUORLIX_INSTALL QUORLIX_COMMAND
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

installer=$(realpath "$1")
command=$(realpath "$2")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder

# no_proc COMMAND...: COMMAND with an empty /proc.
no_proc() {
    unshare --user --map-root-user --mount sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "$@"
}
if ! no_proc true 2>/dev/null; then
    echo "SKIP: no user and mount namespace here"
    exit 77
fi
if ! no_proc "$installer" --version >/dev/null 2>&1; then
    # A sanitizer's runtime reads /proc before the program does anything.
    echo "SKIP: this build of the installer cannot start without /proc"
    exit 77
fi

# install FOLDER: the whole installation without /proc, keys from a file.
install() {
    printf 'xxy' >"$work/keys"
    status=0
    (cd "$1" && no_proc "$installer" --drive C=. --screens "$work/screens" <"$work/keys" \
        >/dev/null 2>"$work/errors") || status=$?
    [[ $status == 0 ]] || fail "$1: the installer ended with $status"
}

# An ELF archive (touch) runs: it creates the file its tail names.
mkdir "$work/elf"
cp /usr/bin/touch "$work/elf/vortalin.095"
install "$work/elf"
[[ -e $work/elf/qrxsetup.exe ]] || fail "elf: the archive did not run without /proc"
[[ -e $work/elf/VORTALIN.EXE ]] || fail "elf: the archive was not renamed"

# A script cannot be handed to its interpreter: refused with the reason.
mkdir "$work/script"
printf '#!/bin/sh\ntouch ran\n' >"$work/script/vortalin.095"
chmod 755 "$work/script/vortalin.095"
install "$work/script"
[[ ! -e $work/script/ran ]] || fail "script: the script ran"
grep -q 'cannot start .*VORTALIN.EXE: .*/dev/fd/.*/proc' "$work/errors" || {
    cat "$work/errors" >&2
    fail "script: no message says why the script did not start"
}

# argv[0] is the DOS name: a program's own messages name it.
mkdir "$work/name"
cp /usr/bin/basename "$work/name/prog.exe"
"$command" --drive C="$work/name" /C PROG </dev/null >"$work/output" 2>&1 || true
grep -q '^PROG.EXE: missing operand' "$work/output" || {
    cat "$work/output" >&2
    fail "name: the child's argv[0] is not its DOS name"
}
echo "PASS"
