#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package as scripts/package builds it (a Release tree, then
# cpack): its control fields and dependencies, the files and where they go,
# the copyright and changelog, lintian without errors, and the programs run
# from a tree that dpkg-deb extracted.
#   package.sh SOURCE_ROOT VERSION
set -euo pipefail

root=$(realpath "$1")
version=$2
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder

"$root/scripts/package" >"$work/path" 2>"$work/build.log" ||
    { tail -n 30 "$work/build.log" >&2; fail "scripts/package failed"; }
deb=$root/$(cat "$work/path")
arch=$(dpkg --print-architecture)
[[ $deb == "$root/build/package/quorlix_${version}_${arch}.deb" && -s $deb ]] ||
    fail "scripts/package printed \"$(cat "$work/path")\""

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == quorlix && $(field Version) == "$version" && $(field Architecture) == "$arch" ]] ||
    fail "control: $(dpkg-deb -f "$deb")"
# Found by dpkg-shlibdeps from the programs, with versions: every shared
# library a packaged program loads comes from a package that Depends names
# (terminfo is linked in where its static library is installed, so which
# libraries these are depends on the build machine).
[[ $(field Depends) =~ libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends: $(field Depends)"
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
for program in quorlix-install quorlix-command; do
    ldd "$tree/usr/bin/$program" >"$work/ldd" || fail "ldd $program failed"
    grep -q 'libc\.so' "$work/ldd" || fail "ldd $program shows no C library: $(cat "$work/ldd")"
    ! grep -q 'libunicorn' "$work/ldd" || fail "$program loads an emulator library: $(cat "$work/ldd")"
    while read -r library arrow path _; do
        [[ $arrow == '=>' && $path == /* ]] || continue
        owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path") || fail "no package holds $path"
        owner=${owner%%:*}
        [[ $(field Depends) =~ (^|[ ,])$owner([ ,:]|$) ]] ||
            fail "$program loads $library from $owner, which Depends lacks: $(field Depends)"
    done <"$work/ldd"
done
# The CPU is the programs' own: no emulator library is loaded or depended on.
[[ ! $(field Depends) =~ libunicorn ]] || fail "Depends names an emulator library: $(field Depends)"
# Without bash-completion the completion script is never loaded.
[[ $(field Recommends) =~ (^|[ ,])bash-completion([ ,]|$) ]] ||
    fail "Recommends lacks bash-completion: $(field Recommends)"

dpkg-deb -c "$deb" >"$work/contents"
for path in usr/bin/quorlix-install usr/bin/quorlix-command usr/share/quorlix/INSTALL.COM \
    usr/share/quorlix/demo/INSTALL.COM usr/share/quorlix/demo/VORTALIN.095 \
    usr/share/quorlix/demo/GO-QRX.EXE usr/share/quorlix/demo/README.QRX \
    usr/share/man/man1/quorlix-install.1.gz usr/share/man/man1/quorlix-command.1.gz \
    usr/share/bash-completion/completions/quorlix-install \
    usr/share/bash-completion/completions/quorlix-command \
    usr/share/doc/quorlix/copyright usr/share/doc/quorlix/changelog.gz \
    usr/share/doc/quorlix/README.md $(cd "$root" && ls docs/*.md | sed 's|^|usr/share/doc/quorlix/|'); do
    grep -qE " \./$path\$" "$work/contents" || fail "the package has no /$path"
done
! grep -vq ' root/root ' "$work/contents" || fail "a file not owned by root: $(grep -v ' root/root ' "$work/contents")"
grep -E '^-' "$work/contents" | grep -qvE '^-rw[-x]r-[-x]r-[-x] ' &&
    fail "a file with odd permissions: $(grep -E '^-' "$work/contents" | grep -vE '^-rw[-x]r-[-x]r-[-x] ')"

# Lintian: no errors (warnings are shown).
# lintian leaves temporary files behind: in the work folder, they go with it.
TMPDIR=$work lintian "$deb" >"$work/lintian" 2>/dev/null || true
[[ ! -s $work/lintian ]] || cat "$work/lintian" >&2
! grep -q '^E:' "$work/lintian" || fail "lintian reports errors"

# The extracted tree: the documents, and the programs as installed.
copyright=$tree/usr/share/doc/quorlix/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable: $(head -n 1 "$copyright")"
grep -qx 'License: GPL-2+' "$copyright" || fail "the copyright file names no GPL-2+"
grep -qF '/usr/share/common-licenses/GPL-2' "$copyright" || fail "the copyright file does not point to GPL-2"
[[ $(zcat "$tree/usr/share/doc/quorlix/changelog.gz" | head -n 1) == "quorlix ($version) "* ]] ||
    fail "the changelog does not begin with this version"
for program in quorlix-install quorlix-command; do
    file -b "$tree/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    "$tree/usr/bin/$program" --version >"$work/version" || fail "$program --version ended with $?"
    grep -q '^License GPLv2+: GNU GPL version 2 or later' "$work/version" ||
        fail "$program --version: $(cat "$work/version")"
    MANWIDTH=100 man -l "$tree/usr/share/man/man1/$program.1.gz" >"$work/man" 2>/dev/null ||
        fail "man -l $program.1.gz failed"
    grep -q "^NAME" "$work/man" || fail "$program.1.gz shows no NAME"
    sed -n '/^FILES$/,/^[A-Z]/p' "$work/man" | grep -q '/usr/share/quorlix/demo$' ||
        fail "$program.1.gz does not say where the demo folder is"
done
# The documents as in the source tree, their links between them kept.
for page in README.md $(cd "$root" && ls docs/*.md); do
    cmp -s "$root/$page" "$tree/usr/share/doc/quorlix/$page" || fail "the package's $page differs"
done
grep -q 'Line editing at the prompt' "$work/man" || fail "quorlix-command.1.gz lacks the line-editing keys"

# The installer on a copy of the packaged DOS demo folder: the screens, the
# listing, and N ends it with status 0, nothing changed.
cp -R "$tree/usr/share/quorlix/demo" "$work/demo"
printf 'xxn' | "$tree/usr/bin/quorlix-install" --drive "C=$work/demo" --screens "$work/screens" \
    >/dev/null || fail "quorlix-install from the package ended with $?"
grep -q 'WELCOME' "$work/screens" || fail "quorlix-install from the package showed no welcome screen"
grep -q 'VORTALIN.095' "$work/screens" || fail "quorlix-install from the package listed no VORTALIN.095"
diff -r "$tree/usr/share/quorlix/demo" "$work/demo" >/dev/null || fail "N changed the demo folder"
status=0
"$tree/usr/bin/quorlix-command" --drive "C=$work/demo" /C dir go-qrx.exe </dev/null >"$work/dir" || status=$?
[[ $status -eq 0 ]] && grep -q 'GO-QRX' "$work/dir" || fail "quorlix-command /C dir: status $status"
echo "PASS"
