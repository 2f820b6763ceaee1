// SPDX-License-Identifier: GPL-2.0-or-later
// What a host child leaves running: its process group, and every process
// descended from this program (a session of the child's own, grandchildren
// that left the group or whose parent ended), found so that they end with
// the child, as nothing of a DOS program outlives it.
#pragma once

#include <sys/types.h>

namespace platform::host::child_tree {

// Makes this program the subreaper of its descendants (once): a grandchild
// whose parent ends becomes this program's child, not init's, and can still
// be found. False where the kernel refuses it.
bool adopt_orphans();

// Sends `signal_number` to the group `group` (unless `skip_group`) and to
// every live process descended from this program outside that group.
// Descendants are found through /proc; without it only the group is reached.
void signal_all(pid_t group, int signal_number, bool skip_group = false);

// Whether anything of the group or a descendant still runs, after the
// children of this program that have ended are reaped; without a look at
// /proc. `child`, when it is among them, has its status put in
// `child_status` and `child` set to 0.
bool any_left(pid_t group, pid_t& child, int& child_status);

}  // namespace platform::host::child_tree
