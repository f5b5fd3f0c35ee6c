#pragma once
// A large buffer written once from end to end (an answer of tens of megabytes) costs
// a page fault for every 4 KiB page it touches first; backed by huge pages it costs one
// per 2 MiB. Asking for them is advice only: where the system keeps none, or for a
// buffer under 2 MiB, nothing changes.
#include <cstddef>
#include <string>

namespace halvo::memory {

// Advises huge pages for the whole 2 MiB pages inside the buffer.
void prefer_huge_pages(void* data, std::size_t size) noexcept;

// Reserves room for at least `room` bytes in an empty text about to be written from end
// to end, with its pages put in place in one call rather than a fault at a time as the
// text grows. A room of 2 MiB or more is laid out so that the whole buffer, its first
// and last bytes included, can sit in huge pages: the allocation is made a whole number
// of huge pages, which the system places on a huge-page boundary. Where such a buffer
// does not begin that block (another allocator) only the huge pages inside it are advised.
void reserve_for_writing(std::string& text, std::size_t room);

}  // namespace halvo::memory
