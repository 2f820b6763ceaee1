# SPDX-License-Identifier: GPL-2.0-or-later
# A tmux server of the test's own, for the tests in a real terminal, and
# fail(). Sets $work, a temporary folder removed with the server on exit (or
# keeps the caller's $work), and tmux_, tmux on that server.
# shellcheck shell=bash

# shellcheck source-path=SCRIPTDIR source=shell_test.sh
source "$(dirname "${BASH_SOURCE[0]}")/shell_test.sh"

command -v tmux >/dev/null || fail "tmux is not installed"

work=${work:-$(mktemp -d)}
# The server's socket in the work folder: no name shared with another test,
# and nothing left behind (tmux keeps its socket file after kill-server).
tmux_socket=$work/tmux.socket
tmux_() { tmux -S "$tmux_socket" "$@"; }
# A session that outlives the cases: a server whose last session is killed
# exits, and a case started during that exit fails with "server exited
# unexpectedly".
tmux_ -f /dev/null new-session -d -s keep-server sleep 3600
end_tmux_cases() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf -- "$work"
}
trap end_tmux_cases EXIT
