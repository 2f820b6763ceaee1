#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file of the tree names its licence in its first lines: C++,
# C and assembly, headers, linker scripts, CMake, Python and shell (also the
# scripts without an extension, known by their #! line). Build folders, the
# fuzz corpus and the DOS package's documents are not source.
set -eu
root=${1:?usage: licence_lines.sh SOURCE_ROOT}
line='SPDX-License-Identifier: GPL-2.0-or-later'

is_source() {
    case $(basename "$1") in
    *.cpp | *.hpp | *.c | *.h | *.S | *.ld | *.py | *.sh | *.bash | *.cmake | CMakeLists.txt) return 0 ;;
    cstdint | cstddef) return 0 ;;
    esac
    head -c 2 -- "$1" | grep -q '^#!'
}

# missing ROOT: the source files under ROOT without the line in their first
# three lines (a #! line and a blank may come before it).
missing() {
    find "$1" \( -name .git -o -path "$1/build" -o -path "$1/build/*" -o -path "$1/demo-run" \
        -o -path "$1/fuzz/corpus" -o -name __pycache__ \) -prune -o -type f -print |
        sort | while read -r file; do
            is_source "$file" || continue
            head -n 3 -- "$file" | grep -qF "$line" || echo "${file#"$1"/}"
        done
}

# The check itself finds what it should, and only that.
fixture=$(mktemp -d)
trap 'rm -rf -- "$fixture"' EXIT
mkdir -p "$fixture/src" "$fixture/build/dev" "$fixture/fuzz/corpus/x" "$fixture/scripts"
printf '// %s\nint a;\n' "$line" >"$fixture/src/good.cpp"
printf '#!/bin/sh\n# %s\n' "$line" >"$fixture/scripts/good"
printf 'int b;\n' >"$fixture/src/bad.hpp"
printf '#!/bin/sh\necho\n' >"$fixture/scripts/bad"
printf 'project(x)\n' >"$fixture/CMakeLists.txt"
printf '// SPDX-License-Identifier: MIT\n' >"$fixture/src/other.S"
printf 'int c;\n' >"$fixture/build/dev/generated.cpp"
printf '#!x\n' >"$fixture/fuzz/corpus/x/seed-00"
printf 'text\n' >"$fixture/src/notes.md"
expected=$'CMakeLists.txt\nscripts/bad\nsrc/bad.hpp\nsrc/other.S'
found=$(missing "$fixture")
if [ "$found" != "$expected" ]; then
    printf 'FAIL: the check on its fixture found\n%s\nnot\n%s\n' "$found" "$expected" >&2
    exit 1
fi

found=$(missing "$root")
if [ -n "$found" ]; then
    printf 'FAIL: source files without "%s":\n%s\n' "$line" "$found" >&2
    exit 1
fi
echo "every source file names its licence"
