#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# --code-page: a DOS program's bytes from 80h up show as that code page's
# glyphs, the same that iconv gives for them; any other number is refused.
#   code_page.sh QUORLIX-COMMAND
set -euo pipefail
command=$(realpath -- "$1")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
. "$(dirname "$0")/../support/shell_test.sh"
command -v iconv >/dev/null || fail "iconv is not installed"

make_work_folder
# Every byte from 80h to FFh: mov ah,9; mov dx,108h; int 21h; ret; then the
# bytes and the "$" that ends them.
{
    printf '\xb4\x09\xba\x08\x01\xcd\x21\xc3'
    for byte in $(seq 128 255); do printf "\\x$(printf %02x "$byte")"; done
    printf '$'
} >"$work/ALL.COM"

for page in 437 850 852 857 860 861 863 865 866 869; do
    name=CP$page
    [ "$page" = 437 ] && name=IBM437
    # Byte by byte: one the code page has no character for shows as a blank.
    expected=
    for byte in $(seq 128 255); do
        glyph=$(printf "\\x$(printf %02x "$byte")" | iconv -f "$name" -t UTF-8 2>/dev/null) || glyph=" "
        expected+=$glyph
    done
    # The screen's trailing blanks are not printed.
    expected=${expected%"${expected##*[! ]}"}
    # 128 glyphs wrap at the screen's 80 columns: the line ends are not glyphs.
    shown=$("$command" --drive "C=$work" --code-page "$page" /C ALL | tr -d '\n')
    [ "$shown" = "$expected" ] || fail "code page $page: the glyphs differ from iconv's:
$shown
$expected"
done

status=0
"$command" --drive "C=$work" --code-page 1252 /C ALL >/dev/null 2>"$work/error" || status=$?
[ "$status" = 125 ] || fail "--code-page 1252 ended with $status, not 125 (a bad command line)"
grep -qF "'1252' is not one of the PC's code pages" "$work/error" || fail "no message for 1252"
echo PASS
