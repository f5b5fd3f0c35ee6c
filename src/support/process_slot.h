#pragma once
// One value for the whole process that tests may replace: made on first use
// (and again after it was cleared), handed out as a shared pointer. Keep the
// slot itself alive to the end (`static auto* slot = new ProcessSlot<T>(...)`),
// since threads may still ask for the value while the process exits.
#include <memory>

#include "support/sync/mutex.h"

namespace halvo {

template <class T>
class ProcessSlot {
 public:
  using Make = std::shared_ptr<T> (*)();
  explicit ProcessSlot(Make make) : make_(make) {}

  std::shared_ptr<T> get() {
    sync::Lock lock(mutex_);
    if (!value_) value_ = make_();
    return value_;
  }
  // nullptr: the made value again at the next get().
  void set(std::shared_ptr<T> value) {
    sync::Lock lock(mutex_);
    value_ = std::move(value);
  }

 private:
  sync::Mutex mutex_;
  std::shared_ptr<T> value_ HALVO_GUARDED_BY(mutex_);
  Make make_;
};

}  // namespace halvo
