#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the package's seven files into STAGE_DIR: the three documents of
# SOURCE_DIR/package and placeholders of the programs and data files.
#   stage_package.sh SOURCE_DIR STAGE_DIR
set -eu

source_dir=$1
stage=$2
for doc in README.DOC MANUAL.DOC ORDER.DOC; do
    cp -- "$source_dir/package/$doc" "$stage/$doc"
done
placeholder() {
    printf '%s - placeholder for %s of THE QUORLIX demonstration package.\n' "$1" "$2" \
        >"$stage/$1"
}
placeholder QRX.EXE "the main program"
placeholder PLN.EXE "the planner"
placeholder MAINDATA.QRX "the main data file"
placeholder REFTABLE.RTX "the reference tables"
