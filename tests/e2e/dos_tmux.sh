#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS distribution installed by quorlix-install in a real terminal (tmux
# at 80x25): INSTALL.COM's steps built in, VORTALIN.EXE and QRXSETUP.EXE on
# the emulated PC's CPU. N leaves the folder as it was; Y installs the seven
# files byte for byte as unzip -p gives them; a second run asks whether to
# replace the setup program, answered on the keyboard. Then the same
# installation with the keys through a pipe.
#   dos_tmux.sh QUORLIX_INSTALL DOS_DEMO_FOLDER
set -euo pipefail
installer=$(realpath -- "$1")
demo=$(realpath -- "$2")
# shellcheck source=../support/tmux_cases.sh
. "$(dirname "$0")/../support/tmux_cases.sh"
[ -f "$demo/VORTALIN.095" ] || fail "no DOS demo folder at $demo (build dos-demo-folder)"
folder=$work/folder
cp -R -- "$demo" "$folder"
package="MAINDATA.QRX MANUAL.DOC ORDER.DOC PLN.EXE QRX.EXE README.DOC REFTABLE.RTX"

run=0
# start: a new run of the installer in the folder, case run1, run2, ...
start() {
    run=$((run + 1))
    start_case "run$run" "$folder"
}
# finish: waits for the end of the run; its status must be 0. Its last
# screen is kept in $work/screen.
finish() {
    wait_file "$work/run$run.status"
    tmux_ capture-pane -p -t "run$run" >"$work/screen"
    [ "$(cat "$work/run$run.status")" = 0 ] ||
        { cat "$work/screen" >&2; fail "run $run: exit status $(cat "$work/run$run.status")"; }
}
to_prompt() { to_question "run$run"; }

# N: nothing changes.
before=$(cd "$folder" && ls -l --time-style=+%s | md5sum)
start
to_prompt
tmux_ send-keys -t "run$run" n
finish
[ "$(cd "$folder" && ls -l --time-style=+%s | md5sum)" = "$before" ] || fail "N changed the folder"

# Y: installed, the children's lines on the screen.
start
to_prompt
tmux_ send-keys -t "run$run" y
finish
grep -q "inflating: QRXSETUP.EXE" "$work/screen" || { cat "$work/screen" >&2; fail "no line of VORTALIN.EXE"; }
grep -q "THE QUORLIX is installed in QUORLIX" "$work/screen" ||
    { cat "$work/screen" >&2; fail "no report of QRXSETUP.EXE"; }
for name in GO-QRX.EXE README.QRX VORTALIN.095; do
    [ ! -e "$folder/$name" ] || fail "$name is still there"
done
for name in $package; do
    unzip -p "$demo/VORTALIN.095" "$name" | cmp -s - "$folder/QUORLIX/$name" ||
        fail "QUORLIX/$name differs from the archive's member"
done
unzip -p "$demo/VORTALIN.095" QRXSETUP.EXE | cmp -s - "$folder/QRXSETUP.EXE" ||
    fail "QRXSETUP.EXE differs from the archive's member"

# A second run: the archive asks before it replaces the setup program; Y
# from the keyboard replaces it.
printf 'older' >>"$folder/QRXSETUP.EXE"
start
to_prompt
tmux_ send-keys -t "run$run" y
wait_for "run$run" "Replace QRXSETUP.EXE (Y/N)?"
tmux_ send-keys -t "run$run" y
finish
grep -q "Replace QRXSETUP.EXE (Y/N)? Y" "$work/screen" || { cat "$work/screen" >&2; fail "the answer is not shown"; }
unzip -p "$demo/VORTALIN.095" QRXSETUP.EXE | cmp -s - "$folder/QRXSETUP.EXE" ||
    fail "QRXSETUP.EXE was not replaced"

# Through a pipe, the display in stream mode: the children's lines follow
# the screens on standard output.
piped=$work/piped
cp -R -- "$demo" "$piped"
status=0
printf '  Y' | "$installer" --drive C="$piped" >"$work/piped.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "through a pipe: exit status $status"
grep -q "inflating: QRXSETUP.EXE" "$work/piped.txt" || fail "through a pipe: no line of VORTALIN.EXE"
grep -q "THE QUORLIX is installed in QUORLIX" "$work/piped.txt" ||
    fail "through a pipe: no report of QRXSETUP.EXE"
for name in $package; do
    unzip -p "$demo/VORTALIN.095" "$name" | cmp -s - "$piped/QUORLIX/$name" ||
        fail "through a pipe: QUORLIX/$name differs from the archive's member"
done
echo "PASS"
