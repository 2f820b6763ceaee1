# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the tests in which someone who can write the mounted folder
# changes it while the programs work in it: fail(), a temporary folder $work
# removed on exit, and the swapper, which exchanges two names again and again
# (renameat2 with RENAME_EXCHANGE). Needs $swapper. A background writer whose
# pid is in $writer_pid is ended on exit too.
# shellcheck shell=bash

: "${swapper:?set swapper before sourcing swapper_cases.sh}"

# shellcheck source-path=SCRIPTDIR source=shell_test.sh
source "$(dirname "${BASH_SOURCE[0]}")/shell_test.sh"

work=$(mktemp -d)
swapper_pid=
writer_pid=
# Only the script itself cleans up: a background job killed before it has
# started its program is still a copy of this shell, and runs the EXIT trap
# too (it removed the outside tree in the middle of a run).
end_swapper_cases() {
    [[ $BASHPID == "$$" ]] || return 0
    [[ -z $swapper_pid ]] || kill "$swapper_pid" 2>/dev/null || true
    [[ -z $writer_pid ]] || kill "$writer_pid" 2>/dev/null || true
    rm -rf -- "$work"
}
trap end_swapper_cases EXIT

# start_swapper A B: A and B exchanged in the background until stop_swapper.
start_swapper() {
    "$swapper" 300 "$1" "$2" >/dev/null &
    swapper_pid=$!
}
stop_swapper() {
    kill "$swapper_pid" 2>/dev/null || true
    wait "$swapper_pid" 2>/dev/null || true
    swapper_pid=
}
