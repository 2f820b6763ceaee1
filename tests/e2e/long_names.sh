#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A folder of host names that are no 8.3 name, as a DOS user meets it in the
# real quorlix-command: DIR lists each under its short name, and a DOS
# program reads and copies it, REN renames and DEL deletes it through that
# name; the short names stay the same from run to run; names made from the
# PC are 8.3; links, the hidden twin of a name and what lies outside stay
# as they were.
#   long_names.sh QUORLIX_COMMAND COPYFILE_COM
set -euo pipefail

command_program=$(realpath "$1")
copyfile=$(realpath "$2")
# shellcheck source-path=SCRIPTDIR source=../../tests/support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder
folder=$work/folder
mkdir "$folder" "$work/tools" "$work/outside" "$folder/My Documents"
cp "$copyfile" "$work/tools/COPYFILE.COM"
printf 'the name\r\n' >"$folder/Long File Name.document"
printf 'the other\r\n' >"$folder/Long File Other.doc"
printf 'a real short name\r\n' >"$folder/LONGFI~1.DOC"
printf 'inside\r\n' >"$folder/My Documents/inner file.text"
printf 'dot\r\n' >"$folder/.profile"
printf 'accent\r\n' >"$folder/café.txt"
printf 'tar\r\n' >"$folder/x.tar.gz"
printf 'upper\r\n' >"$folder/README.TXT"
printf 'lower twin\r\n' >"$folder/readme.txt"
printf 'outside\r\n' >"$work/outside/secret.txt"
ln -s "$work/outside/secret.txt" "$folder/A Link Outside.txt"

# dos COMMAND...: quorlix-command /C COMMAND on the folder as C:, with the
# tools on D: and along PATH; its output with the line ends of the host.
dos() {
    "$command_program" --drive C="$folder" --drive D="$work/tools" --env 'PATH=D:\' /C "$@" \
        </dev/null | tr -d '\r'
}
# names: the names DIR /W lists, one per line, directories without brackets.
names() {
    dos dir/w | awk '!/Volume|Directory|file\(s\)|bytes free/ {
        for (i = 1; i <= NF; ++i) { gsub(/[][]/, "", $i); print $i } }'
}

expected='CAF~1.TXT
LONGFI~1.DOC
LONGFI~2.DOC
LONGFI~3.DOC
MYDOCU~1
PROFIL~1
README.TXT
XTAR~1.GZ'
[[ $(names) == "$expected" ]] || fail "DIR listed: $(names)"
# The same names give the same short names on every run.
[[ $(dos dir) == "$(dos dir)" ]] || fail "two listings of the same folder differ"

# Read (to the console) and copied by a DOS program, also in a directory
# named by its short name.
[[ $(dos copyfile longfi~2.doc con) == "the name" ]] || fail "LONGFI~2.DOC read: $(dos copyfile longfi~2.doc con)"
[[ $(dos copyfile LONGFI~1.DOC con) == "a real short name" ]] || fail "the real LONGFI~1.DOC was not read"
[[ $(dos copyfile 'mydocu~1\innerf~1.tex' con) == "inside" ]] || fail "MYDOCU~1\\INNERF~1.TEX not read"
dos copyfile longfi~2.doc copy.txt >/dev/null || fail "LONGFI~2.DOC not copied"
cmp -s "$folder/COPY.TXT" "$folder/Long File Name.document" || fail "COPY.TXT is no copy"
dos cd mydocu~1 >/dev/null || fail "CD MYDOCU~1 failed"

# Renamed and deleted through the short name: the host names go.
dos ren longfi~3.doc renamed.doc >/dev/null
[[ ! -e "$folder/Long File Other.doc" && $(cat "$folder/RENAMED.DOC") == $'the other\r' ]] ||
    fail "REN LONGFI~3.DOC did not rename Long File Other.doc"
dos del xtar~1.gz >/dev/null
[[ ! -e "$folder/x.tar.gz" ]] || fail "DEL XTAR~1.GZ did not delete x.tar.gz"
dos del 'mydocu~1\innerf~1.tex' >/dev/null
[[ ! -e "$folder/My Documents/inner file.text" ]] || fail "DEL MYDOCU~1\\INNERF~1.TEX failed"
# A short name is taken: nothing is renamed to one.
dos ren copy.txt longfi~2.doc >/dev/null || true
[[ -e "$folder/COPY.TXT" && ! -e "$folder/LONGFI~2.DOC" ]] || fail "REN to a short name was made"
# Names made from the PC are 8.3: a longer one is refused, not made.
status=0
dos copyfile readme.txt newname.text >/dev/null || status=$?
[[ $status -eq 2 ]] || fail "a copy to newname.text ended with $status, not 2"
[[ -z $(find "$folder" -iname 'newname*') ]] || fail "a file newname* was made"

# What DOS does not see stays as it was.
[[ $(cat "$folder/readme.txt") == $'lower twin\r' && $(cat "$work/outside/secret.txt") == $'outside\r' ]] ||
    fail "the hidden twin or the file outside was changed"
[[ -L "$folder/A Link Outside.txt" ]] || fail "the link was touched"
after='CAF~1.TXT
COPY.TXT
LONGFI~1.DOC
LONGFI~2.DOC
MYDOCU~1
PROFIL~1
README.TXT
RENAMED.DOC'
[[ $(names) == "$after" ]] || fail "DIR listed afterwards: $(names)"
echo "PASS"
