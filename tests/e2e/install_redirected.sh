#!/bin/bash
# The whole installation without a terminal: keys from a file, the screens
# written with --screens, on a fresh copy of the demo folder.
#   install_redirected.sh QUORLIX_INSTALL DEMO_FOLDER
set -euo pipefail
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
# grep reads both files itself: a "cat | grep -q" pipe fails under pipefail
# whenever grep stops reading before cat is done.
grep -q "THE QUORLIX is installed in QUORLIX" "$work/output" "$work/screens" ||
    fail "the setup program did not report the installation"

# Again on the installed folder: nothing left to rename, the archive that is
# there runs again (it declines to replace the setup program without a
# terminal to ask on), and the setup program installs once more.
status=0
"$installer" --drive "C=$folder" <"$work/keys" >"$work/output2" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/output2" >&2; fail "second run: exit status $status, not 0"; }
check_installed "$folder"
grep -q "THE QUORLIX is installed in QUORLIX" "$work/output2" ||
    fail "the second run's setup program did not report the installation"
echo "PASS"
