#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole installation without a terminal: keys from a file, the screens
# written with --screens, on a fresh copy of the demo folder.
#   install_redirected.sh QUORLIX_INSTALL DEMO_FOLDER
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

installer=$1
fresh_copy "$2"

# A key for each pause, then the answer.
printf '  Y' >"$work/keys"
status=0
"$installer" --drive "C=$folder" --screens "$work/screens" <"$work/keys" >"$work/output" 2>&1 ||
    status=$?
[ "$status" -eq 0 ] || { cat "$work/output" >&2; fail "exit status $status, not 0"; }

check_installed "$folder"
expect_in_order "$work/screens" "WELCOME" "Strike a key when ready" \
    "THE QUORLIX must be installed before you can use it." "Strike a key when ready" \
    "VORTALIN" "Do you want to continue with the installation?  Y/N"
grep -q "GO-QRX" "$work/screens" || fail "the listing does not show GO-QRX.EXE"
grep -q "README" "$work/screens" || fail "the listing does not show README.QRX"
# The children write on the PC's screen: the archive's and the setup
# program's lines are on the last screen, and in the stream of the screen's
# text on standard output, once each and after the question.
last_screen() {
    awk '/^----- end of screen -----$/ { last = screen; screen = ""; next }
         { screen = screen $0 "\n" } END { printf "%s", last }' "$1"
}
last_screen "$work/screens" >"$work/last"
expect_in_order "$work/last" "inflating: qrxsetup.exe" "Installing THE QUORLIX into QUORLIX" \
    "THE QUORLIX is installed in QUORLIX:" "REFTABLE.RTX"
expect_in_order "$work/output" "installation?  Y/N" "inflating: qrxsetup.exe" \
    "THE QUORLIX is installed in QUORLIX:" "REFTABLE.RTX"
[ "$(grep -c "inflating: qrxsetup.exe" "$work/output")" -eq 1 ] ||
    fail "the archive's line is not once in the stream"

# Again on the installed folder: nothing left to rename, the archive that is
# there runs again and asks whether to replace the setup program, and the
# setup program installs once more. The question is answered from the rest
# of the redirected input, from a file and from a pipe; input that has run
# out declines. (The answer follows the question on its line, which the
# screen wraps: "inflating:" is looked for alone.)
second_run() {
    local name=$1 status=0
    shift
    "$@" >"$work/$name.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$work/$name.out" >&2; fail "$name: exit status $status, not 0"; }
    check_installed "$folder"
    last_screen "$work/$name.screens" >"$work/$name.last"
    expect_in_order "$work/$name.last" "replace qrxsetup.exe?" \
        "THE QUORLIX is installed in QUORLIX:"
}
printf '  Yy\n' >"$work/keys-yes"
second_run file-yes "$installer" --drive "C=$folder" --screens "$work/file-yes.screens" \
    <"$work/keys-yes"
grep -q "inflating:" "$work/file-yes.last" ||
    fail "file-yes: the archive did not replace the setup program on y"
second_run pipe-no sh -c 'printf "  Yn\n" | "$1" --drive "C=$2" --screens "$3"' sh \
    "$installer" "$folder" "$work/pipe-no.screens"
! grep -q "inflating:" "$work/pipe-no.last" ||
    fail "pipe-no: the archive replaced the setup program on n"
second_run none "$installer" --drive "C=$folder" --screens "$work/none.screens" <"$work/keys"
! grep -q "inflating:" "$work/none.last" ||
    fail "none: the archive replaced the setup program without an answer"
echo "PASS"
