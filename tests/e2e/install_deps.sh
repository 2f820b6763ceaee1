#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/install-deps calls apt-get only for packages that are missing: with
# every package installed it needs neither root nor the network. dpkg-query
# and apt-get are stand-ins on PATH that record their calls.
#   install_deps.sh INSTALL_DEPS
set -euo pipefail

install_deps=$(realpath "$1")
# shellcheck source-path=SCRIPTDIR source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
make_work_folder
mkdir "$work/bin"
# dpkg-query -W -f=... PACKAGE: installed unless PACKAGE is listed in $work/missing.
cat >"$work/bin/dpkg-query" <<SCRIPT
#!/bin/sh
for package; do :; done
grep -qx "\$package" "$work/missing" 2>/dev/null && exit 1
printf 'install ok installed'
SCRIPT
printf '#!/bin/sh\necho "$*" >>"%s/apt-calls"\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"

PATH="$work/bin:$PATH" "$install_deps" || fail "install-deps ended with $? with every package installed"
[[ ! -e "$work/apt-calls" ]] || fail "apt-get was called with every package installed: $(cat "$work/apt-calls")"

printf 'tmux\nhelp2man\n' >"$work/missing"
PATH="$work/bin:$PATH" "$install_deps" 2>/dev/null || fail "install-deps ended with $? with two packages missing"
[[ $(sed -n 1p "$work/apt-calls") == "update" ]] || fail "apt-get update was not called first"
[[ $(sed -n 2p "$work/apt-calls") == "install -y --no-install-recommends tmux help2man" ]] ||
    fail "apt-get installed \"$(sed -n 2p "$work/apt-calls")\", not the two missing packages"
echo "PASS"
