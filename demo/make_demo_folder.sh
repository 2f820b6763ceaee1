#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the demo distribution folder: the self-extracting archive under its
# shipped name and the two leftovers of an earlier run.
#   make_demo_folder.sh SOURCE_DIR OUTPUT_DIR UNZIPSFX ZIP
set -eu

if [ "$#" -ne 4 ]; then
    echo "usage: $0 SOURCE_DIR OUTPUT_DIR UNZIPSFX ZIP" >&2
    exit 2
fi
source_dir=$1
output_dir=$2
unzipsfx=$3
zip=$4

# Fixed times, entries without owners and a fixed member order keep the
# archive the same from build to build.
stamp=199106011200
export TZ=UTC
members="qrxsetup.exe QRX.EXE PLN.EXE MAINDATA.QRX REFTABLE.RTX README.DOC MANUAL.DOC ORDER.DOC"

stage=$output_dir.stage
archive=$output_dir.zip
rm -rf -- "$stage" "$output_dir" "$archive"
mkdir -p -- "$stage" "$output_dir"

cp -- "$source_dir/qrxsetup.sh" "$stage/qrxsetup.exe"
sh "$source_dir/stage_package.sh" "$source_dir" "$stage"
chmod 644 "$stage"/*
chmod 755 "$stage/qrxsetup.exe"
touch -t "$stamp" "$stage"/*

# shellcheck disable=SC2086 # the member list is split on purpose
(cd "$stage" && "$zip" -q -X -D "$archive" $members)
cat -- "$unzipsfx" "$archive" >"$output_dir/vortalin.095"
"$zip" -q -A "$output_dir/vortalin.095"
chmod 755 "$output_dir/vortalin.095"

printf '%s\n' "go-qrx.exe - left over from an earlier installation." >"$output_dir/go-qrx.exe"
printf '%s\n' "readme.qrx - left over from an earlier installation." >"$output_dir/readme.qrx"
touch -t "$stamp" "$output_dir"/*
rm -rf -- "$stage" "$archive"
