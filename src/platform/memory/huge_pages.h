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

// Reserves room for at least `room` bytes in an empty text, laid out so that the whole
// buffer, its first and last bytes included, can sit in huge pages: the allocation is
// made a whole number of huge pages, which the system places on a huge-page boundary,
// and its pages are put in place at once. Where the buffer does not begin such a block
// (a small room, another allocator) only the huge pages inside it are advised.
void reserve_in_huge_pages(std::string& text, std::size_t room);

}  // namespace halvo::memory
