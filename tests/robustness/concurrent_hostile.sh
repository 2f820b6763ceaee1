#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Someone who can write the mounted folder changes it while the programs
# work in it: the folder itself replaced at the prompt, the program and the
# current directory exchanged again and again with links to the outside
# (renameat2 with RENAME_EXCHANGE, by the swapper), a FIFO exchanged for the
# program, the mounted folder exchanged with another, the package folder
# exchanged with a link while the setup program fills it. An outside tree keeps
# its entries and contents throughout and no outside program ever runs (it
# would leave a mark); a child works in the folder its program came from.
#   concurrent_hostile.sh QUORLIX_INSTALL QUORLIX_COMMAND QUORLIX_SWAPPER DEMO_FOLDER [RUNS]
set -euo pipefail
# Its cases run host programs of the folders, which the programs run only when allowed.
export QUORLIX_HOST_PROGRAMS=1

installer=$(realpath "$1")
command=$(realpath "$2")
swapper=$(realpath "$3")
demo=$(realpath "$4")
runs=${5:-40}
# shellcheck source=../support/swapper_cases.sh
. "$(dirname "$0")/../support/swapper_cases.sh"
mark=$work/outside-program-ran

# The outside tree: a program that leaves the mark where it runs and in
# $mark, a folder, a file.
outside=$work/outside
mkdir -p "$outside/outdir"
printf '#!/bin/sh\ntouch "%s" outside-was-here\n' "$mark" >"$outside/evil.exe"
chmod 755 "$outside/evil.exe"
echo "nobody's business" >"$outside/data.txt"
# Every entry's path, type, mode and size, and every file's contents.
listing() {
    (cd "$outside" && find . -printf '%p %y %m %s\n' | sort &&
        find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
untouched=$(listing)
# The tree is read before the mark is looked for: an outside program that
# runs between the two leaves its mark before it changes the tree, and is
# named as such. A tree that cannot be read fails as one, and a changed tree
# fails with the entries that changed.
expect_outside_untouched() {
    local now
    now=$(listing) || fail "$1: the outside tree could not be read"
    [[ ! -e $mark ]] || fail "$1: the outside program ran"
    [[ $now == "$untouched" ]] ||
        fail "$1: the outside tree changed:"$'\n'"$(diff <(echo "$untouched") <(echo "$now"))"
}

# logger FILE LOG: a program that notes the folder it works in.
logger() {
    printf '#!/bin/sh\npwd -P >>"%s"\n' "$2" >"$1"
    chmod 755 "$1"
}


# 1. The mounted folder renamed away at the prompt and another put in its
# place: the installation goes on in the folder it opened.
case1=$work/replaced
mkdir -p "$case1/drive"
logger "$case1/drive/vortalin.095" "$case1/ran"
echo old >"$case1/drive/go-qrx.exe"
mkfifo "$case1/keys"
"$installer" --drive C="$case1/drive" --screens "$case1/screens.txt" <"$case1/keys" \
    >/dev/null 2>&1 &
installer_pid=$!
exec 3>"$case1/keys"
for _ in $(seq 300); do
    [[ -s $case1/screens.txt ]] && break
    sleep 0.1
done
[[ -s $case1/screens.txt ]] || fail "replaced: the installer did not start"
mv "$case1/drive" "$case1/opened"
mkdir "$case1/drive"
cp "$outside/evil.exe" "$case1/drive/VORTALIN.EXE"
cp "$outside/evil.exe" "$case1/drive/vortalin.095"
printf 'xxy' >&3
exec 3>&-
wait "$installer_pid" || fail "replaced: the installer ended with status $?"
[[ $(cat "$case1/ran" 2>/dev/null) == "$(realpath "$case1/opened")" ]] ||
    fail "replaced: the archive did not run in the folder opened at start"
[[ ! -e $case1/opened/go-qrx.exe && -e $case1/drive/vortalin.095 ]] ||
    fail "replaced: the steps did not act on the folder opened at start"
[[ ! -e $case1/drive/outside-was-here ]] || fail "replaced: the new folder's program ran"
expect_outside_untouched replaced

# 2. The program exchanged with a link to the outside program, during
# installations and during runs of quorlix-command.
case2=$work/program
for run in $(seq "$runs"); do
    dir=$case2/install-$run
    mkdir -p "$dir"
    logger "$dir/vortalin.095" "$case2/install.log"
    ln -s "$outside/evil.exe" "$dir/swap.lnk"
    start_swapper "$dir/VORTALIN.EXE" "$dir/swap.lnk"
    printf 'xxy' | timeout 20 "$installer" --drive C="$dir" >/dev/null 2>&1 ||
        fail "program: installation $run ended with status $?"
    stop_swapper
done
expect_outside_untouched "program (installation)"
dir=$case2/command
mkdir -p "$dir"
logger "$dir/prog.exe" "$case2/command.log"
ln -s "$outside/evil.exe" "$dir/swap.lnk"
start_swapper "$dir/prog.exe" "$dir/swap.lnk"
for _ in $(seq "$runs"); do
    timeout 20 "$command" --drive C="$dir" /C PROG.EXE </dev/null >/dev/null 2>&1 || true
done
stop_swapper
expect_outside_untouched "program (quorlix-command)"

# 3. The current directory exchanged with a link to an outside folder
# between "cd sub" and the start of a program of the root.
case3=$work/directory
mkdir -p "$case3/sub"
printf '#!/bin/sh\ntouch created\n' >"$case3/prog.exe"
chmod 755 "$case3/prog.exe"
ln -s "$outside/outdir" "$case3/swap.lnk"
start_swapper "$case3/sub" "$case3/swap.lnk"
for _ in $(seq "$runs"); do
    printf 'cd sub\r\\prog.exe\rexit\r' |
        timeout 20 "$command" --drive C="$case3" >/dev/null 2>&1 || true
done
stop_swapper
expect_outside_untouched directory

# 4. A FIFO exchanged for the program: no run waits on it.
case4=$work/fifo
mkdir -p "$case4"
logger "$case4/prog.exe" "$case4/log"
mkfifo "$case4/swap.fifo"
start_swapper "$case4/prog.exe" "$case4/swap.fifo"
for run in $(seq "$runs"); do
    status=0
    timeout 10 "$command" --drive C="$case4" /C PROG.EXE </dev/null >/dev/null 2>&1 || status=$?
    [[ $status -ne 124 ]] || fail "fifo: run $run hung on the FIFO"
done
stop_swapper

# 5. The mounted folder exchanged with another folder while programs start:
# each child's program and working directory come from the same folder.
case5=$work/folders
mkdir -p "$case5/drive" "$case5/other"
for folder in drive other; do
    inode=$(stat -c %i "$case5/$folder")
    printf '#!/bin/sh\n[ "$(stat -c %%i .)" = %s ] || touch "%s"\n' "$inode" "$mark" \
        >"$case5/$folder/prog.exe"
    chmod 755 "$case5/$folder/prog.exe"
done
start_swapper "$case5/drive" "$case5/other"
for _ in $(seq "$runs"); do
    timeout 20 "$command" --drive C="$case5/drive" /C PROG.EXE </dev/null >/dev/null 2>&1 || true
done
stop_swapper
[[ ! -e $mark ]] || fail "folders: a program ran in another folder than its own"
expect_outside_untouched folders
# 6. The real package: the archive exchanged with the link during whole
# installations, while the installer and the setup program start it.
case6=$work/package
for run in $(seq $((runs / 4))); do
    dir=$case6/install-$run
    mkdir -p "$case6"
    cp -r "$demo" "$dir"
    ln -s "$outside/evil.exe" "$dir/swap.lnk"
    start_swapper "$dir/VORTALIN.EXE" "$dir/swap.lnk"
    printf '  Y' | timeout 20 "$installer" --drive C="$dir" >/dev/null 2>&1 ||
        fail "package: installation $run ended with status $?"
    stop_swapper
done
expect_outside_untouched package

# 7. The package folder exchanged with a link to an outside folder while the
# setup program creates it, enters it and extracts into it (in half of the
# runs it is there from an earlier installation).
case7=$work/target
for run in $(seq "$runs"); do
    dir=$case7/install-$run
    mkdir -p "$case7"
    cp -r "$demo" "$dir"
    ((run % 2 == 0)) || mkdir "$dir/QUORLIX"
    ln -s "$outside/outdir" "$dir/swap.lnk"
    start_swapper "$dir/QUORLIX" "$dir/swap.lnk"
    printf '  Y' | timeout 20 "$installer" --drive C="$dir" >/dev/null 2>&1 ||
        fail "target: installation $run ended with status $?"
    stop_swapper
    expect_outside_untouched "target (installation $run)"
done
echo "PASS"
