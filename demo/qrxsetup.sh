#!/bin/sh
# The setup program of the demo package. The installer starts it, after the
# archive has extracted it, with the single byte FFh as its only argument; it
# then extracts the package's files from the archive into one folder.
set -eu

archive=./vortalin.exe
target=QUORLIX
marker=$(printf '\377')

if [ "$#" -ne 1 ] || [ "$1" != "$marker" ]; then
    echo "qrxsetup: this is the setup program of THE QUORLIX." >&2
    echo "qrxsetup: it is started by the installer; run the installer instead." >&2
    exit 2
fi

if [ ! -f "$archive" ]; then
    echo "qrxsetup: $archive not found in the current directory; nothing installed." >&2
    exit 1
fi

# Never follow a link planted where the package folder goes.
if [ -L "$target" ]; then
    echo "qrxsetup: $target is a symbolic link; nothing installed." >&2
    exit 1
fi
if [ -e "$target" ] && [ ! -d "$target" ]; then
    echo "qrxsetup: $target exists and is not a folder; nothing installed." >&2
    exit 1
fi
mkdir -p -- "$target"

echo "Installing THE QUORLIX into $target ..."
if ! "$archive" -o -q -d "$target" -x qrxsetup.exe; then
    echo "qrxsetup: the archive could not be extracted; the installation is incomplete." >&2
    exit 1
fi
echo "THE QUORLIX is installed in $target:"
for file in "$target"/*; do
    echo "  ${file#"$target"/}"
done
