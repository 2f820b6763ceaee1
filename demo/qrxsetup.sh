#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The setup program of the demo package. The installer starts it, after the
# archive has extracted it, with the single byte FFh as its only argument; it
# then extracts the package's files from the archive into one folder.
set -eu

target=QUORLIX
marker=$(printf '\377')

if [ "$#" -ne 1 ] || [ "$1" != "$marker" ]; then
    echo "qrxsetup: this is the setup program of THE QUORLIX." >&2
    echo "qrxsetup: it is started by the installer; run the installer instead." >&2
    exit 2
fi

# DOS names are case-insensitive, and the installer's rename writes the name
# in upper case: take the one file that is vortalin.exe in any case.
archive=
for candidate in ./[vV][oO][rR][tT][aA][lL][iI][nN].[eE][xX][eE]; do
    [ -f "$candidate" ] || continue
    if [ -n "$archive" ]; then
        echo "qrxsetup: more than one vortalin.exe in the current directory; nothing installed." >&2
        exit 1
    fi
    archive=$candidate
done
if [ -z "$archive" ]; then
    echo "qrxsetup: vortalin.exe not found in the current directory; nothing installed." >&2
    exit 1
fi

# The archive is opened once and run through that descriptor, and only if
# it is the very file its name holds (no link): a program put in its place
# meanwhile never runs. The archive finds its own data through argv[0], the
# same descriptor.
exec 3<"$archive"
if [ -L "$archive" ] ||
    [ "$(stat -L -c %d:%i /proc/self/fd/3)" != "$(stat -c %d:%i -- "$archive")" ]; then
    echo "qrxsetup: $archive changed while it was opened; nothing installed." >&2
    exit 1
fi

# The package folder is entered once and checked from inside; everything is
# then written relative to it, so that a link put under its name before or
# after never leads the files elsewhere. It must be a folder of this one
# (its parent is where this program runs: a link to another place is
# refused), owned by this user and writable by nobody else, so that nobody
# else can plant a link in it while the files are written.
here=$(stat -c %d:%i .)
if [ ! -e "$target" ] && [ ! -L "$target" ]; then
    mkdir -m 755 -- "$target" 2>/dev/null || true
fi
if ! cd -P -- "$target" 2>/dev/null || [ "$(stat -c %d:%i ..)" != "$here" ] ||
    [ "$(stat -c %u .)" != "$(id -u)" ] || [ $((0$(stat -c %a .) & 022)) -ne 0 ]; then
    echo "qrxsetup: $target is no folder of this one that only its owner can write; nothing installed." >&2
    exit 1
fi

echo "Installing THE QUORLIX into $target ..."
if ! /proc/self/fd/3 -o -q -x qrxsetup.exe; then
    echo "qrxsetup: the archive could not be extracted; the installation is incomplete." >&2
    exit 1
fi
echo "THE QUORLIX is installed in $target:"
for file in ./*; do
    echo "  ${file#./}"
done
