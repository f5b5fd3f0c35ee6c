#pragma once
// A buffer about to be written from end to end faults in each of its 4 KiB
// pages one by one on first touch; asked for at once, the pages are mapped in
// a single call at about half the cost. Advice only: a system without it, or
// a buffer under one page, stays as it was.
#include <cstddef>

namespace halvo::memory {

void prefault_for_writing(void* data, std::size_t size) noexcept;

}  // namespace halvo::memory
