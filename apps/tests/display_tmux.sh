#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix-install's display in a real terminal (tmux):
# - resized from 80x25 to 60x20 and back: after each, every line the pane
#   shows is a whole row of the PC's screen (or the line on the size), never
#   a mix of two screens; at 80x25 again the pane is the screen exactly;
# - started at 80x24: stream mode, the line on the size kept after the
#   program's first clear screen;
# - TERM=dumb: stream mode without escape sequences;
# - at the end the cursor is shown and the pane is on its normal screen;
# - a resize while a host child runs takes effect at the next prompt.
#   display_tmux.sh QUORLIX_INSTALL QUORLIX_COMMAND
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

installer=$(realpath "$1")
command=$(realpath "$2")
# shellcheck source=../../tests/support/tmux_cases.sh
. "$(dirname "$0")/../../tests/support/tmux_cases.sh"
mkdir "$work/c"

# display_run.sh DIR CASE INSTALLER [VAR=VALUE...]: the installer with the
# screens file CASE.screens, its status kept in CASE.status.
cat >"$work/display_run.sh" <<'SCRIPT'
dir=$1 case=$2 installer=$3
shift 3
cd "$dir/c"
status=0
env "$@" "$installer" --drive C=. --screens "$dir/$case.screens" || status=$?
echo "$status" >"$dir/$case.status"
sleep 60
SCRIPT

# start_display_case CASE ROWS COLUMNS [VAR=VALUE...]
start_display_case() {
    local case=$1 rows=$2 columns=$3
    shift 3
    tmux_ -f /dev/null new-session -d -x "$columns" -y "$rows" -s "$case" sh "$work/display_run.sh" \
        "$work" "$case" "$installer" "$@"
    tmux_ set-option -t "$case" status off >/dev/null
}

# last_screen CASE: the last screen of the screens file, trailing blanks
# dropped.
last_screen() {
    awk '/^----- end of screen -----$/ { last = screen; screen = ""; next }
         { screen = screen $0 "\n" } END { printf "%s", last }' "$work/$1.screens" | sed 's/ *$//'
}

# pane_lines CASE: the pane's lines, wrapped lines joined, trailing blanks
# dropped.
pane_lines() { tmux_ capture-pane -p -J -t "$1" | sed 's/ *$//'; }

# only_whole_rows CASE: each line of the pane that is not blank is the line
# on the size or a whole row of one of the screens shown so far.
only_whole_rows() {
    local rows line
    rows=$(sed 's/ *$//' "$work/$1.screens")
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        case $line in "The terminal is "*) continue ;; esac
        grep -qxF -- "$line" <<<"$rows" || fail "$1: the pane shows a line of no screen: \"$line\""
    done < <(pane_lines "$1")
}

# wait_in_history CASE TEXT: until the pane or its history, wrapped lines
# joined, shows TEXT.
wait_in_history() {
    for _ in $(seq 300); do
        tmux_ capture-pane -p -J -S - -t "$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    fail "$1: \"$2\" never showed"
}

# The resize from 80x25 to 60x20 and back.
start_display_case resize 25 80
wait_for resize "Strike a key when ready . . ."
[ "$(pane_lines resize)" = "$(last_screen resize)" ] || fail "resize: the pane is not the screen"
tmux_ resize-window -t resize -x 60 -y 20
wait_in_history resize "The terminal is 60x20, smaller than the PC's screen of 80x25"
wait_for resize "Strike a key when ready . . ."
only_whole_rows resize
tmux_ send-keys -t resize Space
wait_in_history resize "must be installed before you can use it"
wait_for resize "Strike a key when ready . . ."
only_whole_rows resize
tmux_ resize-window -t resize -x 80 -y 25
for _ in $(seq 300); do
    [ "$(pane_lines resize)" = "$(last_screen resize)" ] && break
    sleep 0.1
done
if [ "$(pane_lines resize)" != "$(last_screen resize)" ]; then
    diff <(pane_lines resize) <(last_screen resize) >&2 || true
    fail "resize: back at 80x25 the pane is not the screen"
fi
tmux_ send-keys -t resize Space
wait_for resize "Y/N"
tmux_ send-keys -t resize n
wait_file "$work/resize.status"
[ "$(cat "$work/resize.status")" = 0 ] || fail "resize: status $(cat "$work/resize.status")"
[ "$(tmux_ display -p -t resize '#{cursor_flag} #{alternate_on}')" = "1 0" ] ||
    fail "resize: at the end the cursor is hidden or the pane on the alternate screen"

# Started at 80x24, the most common default: stream mode, and the line on
# the size is still there (in the pane's history) after the first clear.
start_display_case small 24 80
wait_for small "Strike a key when ready . . ."
tmux_ capture-pane -p -J -S - -t small >"$work/small.history"
grep -q "^The terminal is 80x24" "$work/small.history" || fail "small: the line on the size is gone"
grep -q "WELCOME" "$work/small.history" || fail "small: the welcome screen is not in the stream"
only_whole_rows small

# TERM=dumb at 80x25: lines, no cursor addressing.
start_display_case dumb 25 80 TERM=dumb
wait_for dumb "Strike a key when ready . . ."
tmux_ capture-pane -p -J -S - -t dumb >"$work/dumb.history"
grep -q "WELCOME" "$work/dumb.history" || fail "dumb: the welcome screen is not in the stream"
grep -q "The terminal is" "$work/dumb.history" && fail "dumb: a line on the size for a dumb terminal"
only_whole_rows dumb

# A resize while a child runs, seen at the interpreter's next prompt. The
# child notes that it runs and waits until the resize is done, so that the
# resize comes while it runs however slow the machine is.
printf '#!/bin/sh\necho running >napping\nwhile [ ! -e resized ]; do sleep 0.1; done\n' >"$work/c/nap.com"
chmod +x "$work/c/nap.com"
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s child sh -c 'cd "$1/c" && "$2" --drive C=.; sleep 60' \
    sh "$work" "$command"
tmux_ set-option -t child status off >/dev/null
wait_for child 'C:\>'
tmux_ send-keys -t child nap Enter
wait_file "$work/c/napping"
tmux_ resize-window -t child -x 60 -y 20
touch "$work/c/resized"
wait_in_history child "The terminal is 60x20, smaller than the PC's screen of 80x25"
echo "PASS"
