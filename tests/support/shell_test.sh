# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the tests written in bash: fail(), and a temporary folder for
# the test's files.
# shellcheck shell=bash

# fail MESSAGE: the test ends, failed, with MESSAGE on standard error.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# make_work_folder: $work, a new temporary folder removed on exit. A test
# that sets an EXIT trap of its own removes $work there.
make_work_folder() {
    work=$(mktemp -d)
    trap 'rm -rf -- "$work"' EXIT
}
