#pragma once
// Items of one command made on the blocking workers and taken up on the calling thread
// in their own order: the workers run ahead on the items to come while the caller deals
// with the finished ones one after another.
#include <cstddef>
#include <functional>

namespace halvo::shell {

struct InOrderOptions {
  std::size_t helpers = 0;  // blocking workers asked to help (0: one fewer than the machine's cores)
  std::size_t ahead = 0;    // items made beyond the last one taken up (0: eight per helper)
};

// Calls make(i) once for every i below count, on up to `helpers` blocking workers and on
// the calling thread, and take(i) on the calling thread for i = 0, 1, ... in this order,
// each once make(i) has ended. No make starts more than `ahead` items beyond the one being
// taken up. take returning false ends the call: no further make starts, and the call
// returns once the running ones have ended. A make that throws ends the call the same way
// when its item's turn comes, a take that throws at once; the exception is then thrown
// here. Without a free worker the caller makes every item itself.
void spread_in_order(std::size_t count, const std::function<void(std::size_t)>& make,
                     const std::function<bool(std::size_t)>& take, InOrderOptions options = {});

}  // namespace halvo::shell
