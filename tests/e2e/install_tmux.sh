#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole user path in a real terminal: tmux at 80x25 on a fresh copy of the
# demo folder, keys typed with send-keys, each screen read with capture-pane.
#   install_tmux.sh QUORLIX_INSTALL DEMO_FOLDER
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

installer=$(realpath -- "$1")
fresh_copy "$2"
# A server of our own, so that no other tmux session is touched.
# shellcheck source-path=SCRIPTDIR source=../support/tmux_server.sh
source "$(dirname "$0")/../support/tmux_server.sh"

# The pane stays open after the installer ends, so its last screen can be read.
printf '%s\n' "cd \"\$1\" && \"\$2\" --drive C=. ; echo \$? >\"\$3\"; exec sleep 300" >"$work/run.sh"
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s install \
    bash "$work/run.sh" "$folder" "$installer" "$work/status"

screen_number=0
# wait_for TEXT: waits until the pane shows TEXT and keeps that screen.
wait_for() {
    screen_number=$((screen_number + 1))
    for _ in $(seq 300); do
        tmux_ capture-pane -p -t install >"$work/screen$screen_number"
        grep -qF -- "$1" "$work/screen$screen_number" && return 0
        sleep 0.1
    done
    cat "$work/screen$screen_number" >&2
    fail "the terminal never showed \"$1\""
}

wait_for "Strike a key when ready . . ."
grep -q "WELCOME" "$work/screen1" || fail "the first screen is not the welcome screen"
grep -q "╔═" "$work/screen1" || fail "the welcome screen has no box"
tmux_ send-keys -t install Space

wait_for "THE QUORLIX must be installed before you can use it."
grep -q "Strike a key when ready . . ." "$work/screen2" || fail "no pause below the contents screen"
grep -q "WELCOME" "$work/screen2" && fail "the screen was not cleared before the contents screen"
tmux_ send-keys -t install Space

wait_for "Do you want to continue with the installation?  Y/N"
grep -q "VORTALIN" "$work/screen3" || fail "the listing above the prompt does not show VORTALIN.095"
grep -q "GO-QRX" "$work/screen3" || fail "the listing above the prompt does not show GO-QRX.EXE"
expect_in_order "$work/screen3" "VORTALIN" "You should be logged onto the disk"
tmux_ send-keys -t install y

for _ in $(seq 300); do
    [ -s "$work/status" ] && break
    sleep 0.1
done
[ -s "$work/status" ] || fail "the installer did not end after Y"
# The children write on the PC's screen; what the setup program said
# last must still stand on the screen when the installer has ended.
tmux_ capture-pane -p -t install >"$work/screen_end"
[ "$(cat "$work/status")" -eq 0 ] || { cat "$work/screen_end" >&2; fail "exit status $(cat "$work/status")"; }
grep -q "THE QUORLIX is installed in QUORLIX" "$work/screen_end" ||
    { cat "$work/screen_end" >&2; fail "the setup program's report is not on the screen"; }
check_installed "$folder"
echo "PASS"
