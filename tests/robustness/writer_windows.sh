#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What someone who writes the mounted folder while REN works in it can still
# bring about, and nothing more (the list in docs/drives-and-safety.md):
# - a directory exchanged for the file between REN's check and its
#   renameat2 may be renamed to the new name, in the same folder, with all
#   it holds; a link exchanged in may be renamed itself, never what it
#   points to;
# - a name that differs only in case from a new name, created during a
#   rename walk, may end up beside the renamed file; the exact name is never
#   replaced, and no file's contents are lost.
#   writer_windows.sh QUORLIX_COMMAND QUORLIX_SWAPPER [RUNS]
set -euo pipefail

command=$(realpath "$1")
swapper=$(realpath "$2")
runs=${3:-40}
# shellcheck source=../support/swapper_cases.sh
. "$(dirname "$0")/../support/swapper_cases.sh"
outside=$work/outside
mkdir -p "$outside"
echo "nobody's business" >"$outside/data.txt"

ren() {
    timeout 20 "$command" --drive C="$1" /C REN "$2" "$3" </dev/null >/dev/null 2>&1 || true
}
# names DIR: the entries of DIR, one a line, sorted.
names() { (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort); }

# contents DIR: what the tree DIR holds, names aside: a line per entry, its
# type and, for a file, its contents; sorted.
contents() {
    find "$1" -mindepth 1 \( -type f -printf 'f ' -exec cat {} \; \) -o \( -type d -printf 'd\n' \) |
        LC_ALL=C sort
}

# 1. A.TXT exchanged again and again with the directory ADIR during
# "REN A.TXT B.TXT": the tree still holds the directory, the file and the
# file in the directory, each once, in the folder; the directory may be
# the one renamed (or, seen as a directory by the search, stand for the file
# in it, which then moves up as B.TXT).
directories_renamed=0
for run in $(seq "$runs"); do
    dir=$work/directory-$run
    mkdir -p "$dir/ADIR"
    echo inside >"$dir/ADIR/INSIDE"
    echo file >"$dir/A.TXT"
    start_swapper "$dir/A.TXT" "$dir/ADIR"
    ren "$dir" A.TXT B.TXT
    stop_swapper
    [[ $(contents "$dir") == "$(printf 'd\nf file\nf inside')" ]] || {
        find "$dir" >&2
        fail "directory $run: an entry or its contents is lost"
    }
    [[ ! -d $dir/B.TXT ]] || directories_renamed=$((directories_renamed + 1))
done

# 2. A.TXT exchanged with a link to a file outside: the link itself may be
# renamed; it still leads where it did, and the outside file is unchanged.
for run in $(seq "$runs"); do
    dir=$work/link-$run
    mkdir -p "$dir"
    echo file >"$dir/A.TXT"
    ln -s "$outside/data.txt" "$dir/ALINK"
    start_swapper "$dir/A.TXT" "$dir/ALINK"
    ren "$dir" A.TXT B.TXT
    stop_swapper
    [[ $(names "$dir" | wc -l) == 2 ]] || fail "link $run: entries $(names "$dir" | xargs)"
    link=$(find "$dir" -mindepth 1 -maxdepth 1 -type l)
    file=$(find "$dir" -mindepth 1 -maxdepth 1 -type f)
    [[ -n $link && $(readlink "$link") == "$outside/data.txt" ]] || fail "link $run: the link changed"
    [[ -n $file && $(cat "$file") == file ]] || fail "link $run: the file is lost"
    [[ $(names "$outside") == data.txt && $(cat "$outside/data.txt") == "nobody's business" ]] ||
        fail "link $run: the outside folder changed"
done

# 3. A walk "REN *.OLD *.NEW" over 200 files while lower-case twins of the
# new names are created: every file keeps its contents under its old or its
# new name, no twin is replaced; a renamed file stands beside its twin.
dir=$work/twins
mkdir -p "$dir"
for i in $(seq -w 200); do echo "file $i" >"$dir/F$i.OLD"; done
# From the other end, so that the walk and the writer meet.
(for i in $(seq -w 200 -1 1); do echo "twin $i" >"$dir/f$i.new"; done) &
writer_pid=$!
ren "$dir" '*.OLD' '*.NEW'
wait "$writer_pid"
writer_pid=
beside=0
for i in $(seq -w 200); do
    [[ $(cat "$dir/f$i.new") == "twin $i" ]] || fail "twins: the twin f$i.new was replaced"
    if [[ -e $dir/F$i.NEW ]]; then
        [[ ! -e $dir/F$i.OLD && $(cat "$dir/F$i.NEW") == "file $i" ]] ||
            fail "twins: F$i.NEW does not hold F$i.OLD's contents"
        beside=$((beside + 1))
    else
        [[ $(cat "$dir/F$i.OLD") == "file $i" ]] || fail "twins: F$i.OLD is lost"
    fi
done
echo "PASS (directories renamed in $directories_renamed of $runs runs;" \
    "files renamed beside a twin: $beside of 200)"
