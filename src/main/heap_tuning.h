#pragma once
// The application's program runs with glibc's heaps advised for huge pages, where the
// system grants them on request: with the heaps growing in large steps (set at its start,
// see platform/memory/retained_heap.h) a large analysis then takes a few thousand page
// faults instead of some tens of thousands.
// The allocator reads this setting only from the environment at a program's start: the
// front sets it for the program it starts, and that program takes it out again first
// thing, so the tools it runs start with the user's environment. A GLIBC_TUNABLES of the
// user's own is left as it is.
namespace halvo::app {

// In the front, just before it starts the application's program.
void set_heap_tuning_for_application();
// First thing in the application's program.
void drop_heap_tuning_from_environment();

}  // namespace halvo::app
