#include "platform/memory/thread_heap.h"

#include <cstdlib>

namespace halvo::memory {

void reserve_thread_heap(std::size_t bytes) noexcept {
  // The first time a block this large is given back, glibc raises the size above which
  // it maps blocks of their own (and the size its heaps keep unreturned) to that
  // block's: the second one comes from the thread's heap, and stays with it when freed.
  for (int k = 0; k < 2; ++k) {
    void* volatile p = std::malloc(bytes);  // volatile: the pair is not left out as unused
    std::free(p);
  }
}

}  // namespace halvo::memory
