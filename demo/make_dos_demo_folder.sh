#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the DOS demo distribution folder: INSTALL.COM, the self-extracting
# archive VORTALIN.095 (our DOS program part followed by a ZIP archive of the
# setup program and the package, its offsets counting the program part) and
# the two leftovers of an earlier run.
#   make_dos_demo_folder.sh SOURCE_DIR OUTPUT_DIR ZIP PROGRAM_PART SETUP INSTALL_COM
set -eu

if [ "$#" -ne 6 ]; then
    echo "usage: $0 SOURCE_DIR OUTPUT_DIR ZIP PROGRAM_PART SETUP INSTALL_COM" >&2
    exit 2
fi
source_dir=$1
output_dir=$2
zip=$3
program_part=$4
setup=$5
install_com=$6

# Fixed times, entries without extra fields and members in name order keep
# the archive byte for byte the same from build to build.
stamp=199106011200
export TZ=UTC
members="MAINDATA.QRX MANUAL.DOC ORDER.DOC PLN.EXE QRX.EXE QRXSETUP.EXE README.DOC REFTABLE.RTX"

stage=$output_dir.stage
archive=$output_dir.zip
rm -rf -- "$stage" "$output_dir" "$archive"
mkdir -p -- "$stage" "$output_dir"

cp -- "$setup" "$stage/QRXSETUP.EXE"
sh "$source_dir/stage_package.sh" "$source_dir" "$stage"
chmod 644 "$stage"/*
touch -t "$stamp" "$stage"/*

# shellcheck disable=SC2086 # the member list is split on purpose
(cd "$stage" && "$zip" -q -X -D -9 "$archive" $members)
cat -- "$program_part" "$archive" >"$output_dir/VORTALIN.095"
"$zip" -q -A "$output_dir/VORTALIN.095"

cp -- "$install_com" "$output_dir/INSTALL.COM"
printf 'GO-QRX.EXE - left over from an earlier installation.\r\n' >"$output_dir/GO-QRX.EXE"
printf 'README.QRX - left over from an earlier installation.\r\n' >"$output_dir/README.QRX"
chmod 644 "$output_dir"/*
touch -t "$stamp" "$output_dir"/*
rm -rf -- "$stage" "$archive"
