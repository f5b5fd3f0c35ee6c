#pragma once
// Ending a child with everything it started. A child runs in a session and
// process group of its own; its descendants stay in that group unless they
// made a group (or session) of their own, which a plain kill of the group
// does not reach. These helpers find such descendants through /proc while
// they still hang below the child.
#include <sys/types.h>

#include <chrono>

namespace halvo::process {

// Stops the group `leader` and every descendant of `leader` with the groups
// they are in, kills them all, and waits up to `wait` until none of them is
// alive any more (a zombie counts as gone). `leader` must not have been
// reaped yet, so that its number still names its group. A descendant whose
// parent ended before this call has left the tree and is not found.
// Returns true when all of them were seen gone within `wait`.
bool end_process_tree(pid_t leader, std::chrono::milliseconds wait);

// Waits up to `wait` until no live process is left in the group `group` (a
// zombie counts as gone). Sends nothing: safe after the leader was reaped.
bool wait_group_gone(pid_t group, std::chrono::milliseconds wait);

// True when `pid` names no process, or only a zombie.
bool process_gone(pid_t pid);

}  // namespace halvo::process
