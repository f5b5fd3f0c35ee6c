#pragma once
// The process-wide place where the running analysis keeps its stop flag. An
// analysis command registers a fresh flag (replacing any earlier one) and
// empties the slot when it ends; the stop command sets whatever flag the slot
// holds; a run looks at that flag before each file. The lock is held only to
// read or replace the slot.
#include <atomic>
#include <memory>

#include "support/sync/mutex.h"

namespace halvo::code_scalability {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class CancelSlot {
 public:
  CancelFlag register_new();
  void clear();
  // Sets the registered flag; false when nothing is registered.
  bool request_stop();
  // Whether the flag the slot holds now is set.
  bool stop_requested() const;

 private:
  mutable sync::Mutex mutex_;
  CancelFlag flag_ HALVO_GUARDED_BY(mutex_);
};

CancelSlot& scalability_cancel_slot();

}  // namespace halvo::code_scalability
