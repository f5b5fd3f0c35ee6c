#pragma once
// The C library's allocator grows each thread's heap a page at a time: a system call and
// a page fault for every 4 KiB, which a large analysis pays some ten thousand times. The
// application's program runs with its heaps growing in steps of 8 MiB, backed by huge
// pages where the system grants them on request; a few thousand page faults remain. Up to
// one such step per heap stays mapped after a large call.
// The allocator reads these settings only from the environment at a program's start: the
// front sets them for the program it starts, and that program takes them out again first
// thing, so the tools it runs start with the user's environment. A GLIBC_TUNABLES of the
// user's own is left as it is.
namespace halvo::app {

// In the front, just before it starts the application's program.
void set_heap_tuning_for_application();
// First thing in the application's program.
void drop_heap_tuning_from_environment();

}  // namespace halvo::app
