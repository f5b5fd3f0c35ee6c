#pragma once
// glibc gives each thread its own heap and grows it by what an allocation lacks, a
// page or so at a time: each step an mprotect, which holds the process's memory map
// for writing while every other thread's page faults wait. A thread about to allocate
// a few megabytes in small pieces asks for its room once here: one allocation of that
// size taken from its heap and given back stays there, so the pieces later come out
// of room already mapped. With another allocator this is one allocation more.
#include <cstddef>

namespace halvo::memory {

void reserve_thread_heap(std::size_t bytes) noexcept;

}  // namespace halvo::memory
