#pragma once
// The running instance answers one long call after another, each of which
// allocates and frees megabytes (the records of ten thousand files, their
// answer text, its frame). By default the C library hands freed memory back
// to the system as soon as a few megabytes lie free, and every fresh page is
// then faulted in again by the next call: on this kind of machine about as
// dear as a system call per 4 KiB. Keeping a few megabytes of freed memory
// at the top of each heap for reuse removes most of those faults; blocks
// beyond the mapping threshold are mapped and unmapped on their own as
// before. Heaps grow in steps of 8 MiB, not a page at a time, and there is one
// heap per core at most: the top of every thread's heap stays with the
// process even when it idles (see idle_give_back.h for the rest).
namespace halvo::memory {

// Called once at the start of the process, before other threads run.
void keep_freed_memory() noexcept;

}  // namespace halvo::memory
