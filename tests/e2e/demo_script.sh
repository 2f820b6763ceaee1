#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/demo in a copy of the repository's scripts with stand-ins for the
# dependencies, the build and the programs: --dos without a display stops
# before it touches the last run's folder, and only the program's output
# reaches standard output (the build's messages go to standard error).
#   demo_script.sh DEMO_SCRIPT
set -euo pipefail

demo=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build/dev/apps" "$tree/build/dev/demo/dist" "$tree/build/dev/demo/dos"
cp "$demo" "$tree/scripts/demo"
# Stand-ins that talk on standard output, as apt-get and ninja do.
printf '#!/bin/sh\necho "install-deps says hello"\n' >"$tree/scripts/install-deps"
printf '#!/bin/sh\necho "[1/1] Building everything"\n' >"$tree/scripts/build"
printf '#!/bin/sh\necho "SCREEN of $*"\n' >"$tree/build/dev/apps/quorlix-install"
chmod +x "$tree/scripts/"* "$tree/build/dev/apps/quorlix-install"
touch "$tree/build/dev/demo/dos/VORTALIN.095"

# --dos without a display: status 2, a message, the last run's folder kept,
# nothing built.
mkdir "$tree/demo-run"
touch "$tree/demo-run/last-run.txt"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY sh "$tree/scripts/demo" --dos >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status -eq 2 ]] || fail "--dos without a display ended with $status"
grep -q 'no display' "$work/err.txt" || fail "--dos without a display says: $(cat "$work/err.txt")"
[[ -e $tree/demo-run/last-run.txt ]] || fail "--dos without a display removed demo-run/"
! grep -q Building "$work/err.txt" || fail "--dos without a display built first"

# A run through a pipe: the program's output only on standard output.
sh "$tree/scripts/demo" --screens - 2>"$work/err.txt" | cat >"$work/out.txt"
[[ $(cat "$work/out.txt") == "SCREEN of --drive C=$tree/demo-run --screens -" ]] ||
    fail "standard output holds: $(cat "$work/out.txt")"
grep -q 'Building everything' "$work/err.txt" || fail "the build's messages are not on standard error"
[[ -e $tree/demo-run/VORTALIN.095 && ! -e $tree/demo-run/last-run.txt ]] ||
    fail "demo-run/ is not a fresh copy of the DOS demo folder"
echo "PASS"
