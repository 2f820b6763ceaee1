#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the DOS demo folder anew in a temporary folder and compares it, file
# by file, with the one the build made earlier.
#   dos_demo_rebuild.sh BUILT_FOLDER DEMO_SOURCE_DIR ZIP PROGRAM_PART SETUP INSTALL_COM
set -eu
built=$1
shift
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
sh "$1/make_dos_demo_folder.sh" "$1" "$work/dos" "$2" "$3" "$4" "$5"
status=0
for file in "$built"/* "$work/dos"/*; do
    name=${file##*/}
    if ! cmp -s -- "$built/$name" "$work/dos/$name"; then
        echo "FAIL: $name differs from one build to the next" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
