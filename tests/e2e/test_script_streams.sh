#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/test writes the results alone to standard output, as the README
# says: the fuzz table and ctest's, under their headings; what installing
# the dependencies and building write goes to standard error. Run on a copy
# of the script with stand-ins for the steps it calls, which say where they
# were called from.
#   test_script_streams.sh SCRIPTS_TEST
set -euo pipefail

script=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder
mkdir -p "$work/tree/scripts" "$work/tree/fuzz" "$work/bin"
cp "$script" "$work/tree/scripts/test"
stand_in() {
    printf '#!/bin/sh\necho "%s out $*"\necho "%s err $*" >&2\n' "$2" "$2" >"$1"
    chmod +x "$1"
}
stand_in "$work/tree/scripts/install-deps" deps
stand_in "$work/tree/scripts/build" build
stand_in "$work/tree/fuzz/run-all" fuzz
stand_in "$work/bin/ctest" ctest

PATH="$work/bin:$PATH" "$work/tree/scripts/test" >"$work/out" 2>"$work/err" ||
    fail "scripts/test ended with $?"
expected='=== fuzz ===
fuzz out --seconds 8
=== dev ===
ctest out --preset dev
=== asan ===
ctest out --preset asan'
[[ $(cat "$work/out") == "$expected" ]] || fail "standard output: $(cat "$work/out")"
for line in 'deps out' 'build out dev' 'build out asan' 'deps err' 'build err asan' 'ctest err --preset dev'; do
    grep -qx -- "$line.*" "$work/err" || fail "standard error lacks \"$line\": $(cat "$work/err")"
done
echo "PASS"
