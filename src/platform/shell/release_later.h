#pragma once
// Large structures that take long to free (hundreds of thousands of texts take many
// milliseconds) are handed over here once an answer no longer needs them, so that the
// answer goes out first. Each is freed on a blocking worker, or, in a process that ends
// right after its one answer, kept until the process ends and its memory goes with it.
#include <memory>
#include <type_traits>
#include <utility>

namespace halvo::shell {

// From now on what is handed over is kept until the process ends (false: freed again).
void keep_released_until_exit(bool keep = true);

void release_later(std::shared_ptr<void> held);

// Takes `x` over (moved, not copied) and frees it later.
template <class T>
  requires(!std::is_lvalue_reference_v<T>)
void release_later(T&& x) {
  release_later(std::static_pointer_cast<void>(std::make_shared<std::decay_t<T>>(std::move(x))));
}

}  // namespace halvo::shell
