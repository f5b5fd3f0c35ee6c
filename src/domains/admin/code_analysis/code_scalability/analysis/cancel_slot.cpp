/*
 * Keeps one shared stop flag behind a mutex; setting and reading it copy the pointer under the
 * lock and touch the atomic afterwards.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/cancel_slot.h"
#include "support/sync/mutex.h"

namespace halvo::code_scalability {

CancelFlag CancelSlot::register_new() {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  sync::Lock lock(mutex_);
  flag_ = flag;
  return flag;
}

void CancelSlot::clear() {
  sync::Lock lock(mutex_);
  flag_.reset();
}

bool CancelSlot::request_stop() {
  CancelFlag flag;
  {
    sync::Lock lock(mutex_);
    // The copy keeps the flag alive should clear() or register_new() let go of it before the
    // store.
    flag = flag_;
  }
  if (!flag) return false;
  flag->store(true);
  return true;
}

bool CancelSlot::stop_requested() const {
  CancelFlag flag;
  {
    sync::Lock lock(mutex_);
    flag = flag_;
  }
  return flag && flag->load();
}

CancelSlot& scalability_cancel_slot() {
  static CancelSlot slot;
  return slot;
}

}  // namespace halvo::code_scalability
