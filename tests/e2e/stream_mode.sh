#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Stream mode as a user meets it: output through a pipe. The dialogue and the
# installation give the text of the screens in order; `dir/w | grep` finds
# the names; --screens - puts the screens themselves on standard output.
#   stream_mode.sh QUORLIX_INSTALL QUORLIX_COMMAND DEMO_FOLDER
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

installer=$(realpath "$1")
command=$(realpath "$2")
fresh_copy "$3"

# The whole installation answered Y, its output through a pipe.
status=0
printf '  Y' | "$installer" --drive "C=$folder" --screens "$work/screens" 2>"$work/errors" |
    cat >"$work/stream" || status=$?
[ "$status" -eq 0 ] || { cat "$work/errors" >&2; fail "exit status $status, not 0"; }
check_installed "$folder"
grep -q $'\x1b' "$work/stream" && fail "the stream holds escape sequences"
# Every screen's rows that are not blank, trailing blanks dropped, come in the
# stream in the order the screens were shown.
python3 - "$work/screens" "$work/stream" <<'PY' || fail "the stream does not give the screens' text in order"
import sys
screens, stream = (open(p, encoding="utf-8").read() for p in sys.argv[1:])
lines = stream.split("\n")
start = 0
for screen in screens.split("----- end of screen -----\n"):
    rows = [r.rstrip() for r in screen.split("\n") if r.strip()]
    at, first = start, None
    for row in rows:
        if row not in lines[at:]:
            sys.exit(f"missing in order: {row!r}")
        at = lines.index(row, at) + 1
        first = at - 1 if first is None else first
    # A screen shown again (two screens for one two-byte key) starts here too.
    start = first if first is not None else start
PY
for text in "WELCOME" "Strike a key when ready . . ." "Do you want to continue with the installation?  Y/N"; do
    grep -qF -- "$text" "$work/stream" || fail "the stream does not show \"$text\""
done

# The command interpreter's listing through grep.
mkdir "$work/listed"
touch "$work/listed/one.txt" "$work/listed/two.txt" "$work/listed/other.doc"
found=$("$command" --drive "C=$work/listed" /C dir/w </dev/null | grep TXT)
for name in ONE.TXT TWO.TXT; do
    [[ $found == *"$name"* ]] || fail "dir/w | grep TXT does not show $name: $found"
done

# --screens - : the screens on standard output, no file named "-".
(cd "$work/listed" && "$command" --screens - /C dir/w </dev/null >"$work/screens_out")
grep -qx -- "----- end of screen -----" "$work/screens_out" || fail "--screens - wrote no screen"
[ "$(grep -c '' "$work/screens_out")" -eq 26 ] || fail "--screens - wrote more than one screen"
[ ! -e "$work/listed/-" ] || fail "--screens - made a file named -"

# A child's question without a line end is in the stream while the child
# waits for the answer: the answer is given only once the question shows.
mkdir "$work/asking"
printf '#!/bin/sh\nprintf "Replace QRXSETUP.EXE (Y/N)? "\nread -r answer\necho "answered $answer"\n' \
    >"$work/asking/ask.com"
chmod 755 "$work/asking/ask.com"
mkfifo "$work/answers"
"$command" --drive "C=$work/asking" /C ask <"$work/answers" >"$work/asked" 2>&1 &
asking=$!
exec 3>"$work/answers"
for _ in $(seq 300); do
    grep -qF "Replace QRXSETUP.EXE (Y/N)? " "$work/asked" && break
    sleep 0.1
done
if ! grep -qF "Replace QRXSETUP.EXE (Y/N)? " "$work/asked"; then
    exec 3>&-
    wait "$asking" || true
    fail "the child's question was not in the stream while it waited: $(cat "$work/asked")"
fi
echo y >&3
exec 3>&-
wait "$asking" || fail "quorlix-command /C ask ended with $?"
grep -qF "answered y" "$work/asked" || fail "the child did not get its answer: $(cat "$work/asked")"
echo "PASS"
