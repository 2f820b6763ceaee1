# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the end-to-end tests: a fresh copy of the demo folder, checks on
# what an installation left behind, and failure reporting.
# shellcheck shell=bash

# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_test.sh"

# fresh_copy DEMO_FOLDER: copies the demo folder into a new temporary folder
# and sets $work (removed on exit) and $folder (the copy).
fresh_copy() {
    local demo=$1
    [ -f "$demo/vortalin.095" ] || fail "no demo folder at $demo (build the demo-folder target)"
    make_work_folder
    folder=$work/folder
    cp -R -- "$demo" "$folder"
}

# find_name FOLDER NAME: the path of the one file in FOLDER named NAME in any
# case (DOS writes new names in upper case); empty when there is none.
find_name() {
    local found
    found=$(find "$1" -maxdepth 1 -iname "$2")
    [ "$(printf '%s' "$found" | grep -c '^')" -le 1 ] || fail "more than one $2 in $1"
    printf '%s' "$found"
}

# check_installed FOLDER: the leftovers gone, the archive renamed, the setup
# program extracted, and the seven package files in QUORLIX/ as the archive
# holds them.
check_installed() {
    local dir=$1 name archive setup
    [ -z "$(find_name "$dir" go-qrx.exe)" ] || fail "go-qrx.exe was not deleted"
    [ -z "$(find_name "$dir" readme.qrx)" ] || fail "readme.qrx was not deleted"
    [ -z "$(find_name "$dir" vortalin.095)" ] || fail "vortalin.095 is still there"
    archive=$(find_name "$dir" vortalin.exe)
    [ -n "$archive" ] || fail "vortalin.095 was not renamed to vortalin.exe"
    setup=$(find_name "$dir" qrxsetup.exe)
    { [ -n "$setup" ] && [ -x "$setup" ]; } || fail "qrxsetup.exe was not extracted with its execute bit"
    [ -d "$dir/QUORLIX" ] || fail "no QUORLIX folder"
    for name in QRX.EXE PLN.EXE MAINDATA.QRX REFTABLE.RTX README.DOC MANUAL.DOC ORDER.DOC; do
        [ -f "$dir/QUORLIX/$name" ] || fail "QUORLIX/$name is missing"
        unzip -p "$archive" "$name" 2>/dev/null | cmp -s - "$dir/QUORLIX/$name" ||
            fail "QUORLIX/$name differs from the archive's member"
    done
    [ "$(find "$dir/QUORLIX" -type f | wc -l)" -eq 7 ] || fail "QUORLIX/ does not hold exactly seven files"
}

# expect_in_order FILE TEXT...: each TEXT occurs in FILE, each on a later line
# than the one before.
expect_in_order() {
    local file=$1 last=0 text line
    shift
    for text in "$@"; do
        line=$(awk -v after="$last" -v text="$text" 'NR > after && index($0, text) { print NR; exit }' "$file")
        [ -n "$line" ] || fail "\"$text\" not found in $file after line $last"
        last=$line
    done
}
