#pragma once
// A large buffer written once from end to end (an answer of tens of megabytes) costs
// a page fault for every 4 KiB page it touches first; backed by huge pages it costs one
// per 2 MiB. Asking for them is advice only: where the system keeps none, or for a
// buffer under 2 MiB, nothing changes.
#include <cstddef>

namespace halvo::memory {

void prefer_huge_pages(void* data, std::size_t size) noexcept;

}  // namespace halvo::memory
