/*
 * Runs work through shell::spawn and shares one State between that work and its handle, so
 * dropping the handle neither stops the work nor frees what it uses.
 */
#include "shared/token_manager/refresh_task.h"


#include "platform/shell/runtime.h"
#include "support/sync/mutex.h"

namespace halvo::token_manager {

struct RefreshTask::State {
  std::stop_source stop;
  sync::Mutex mutex;
  sync::CondVar ended;
  bool done HALVO_GUARDED_BY(mutex) = false;
};

RefreshTask RefreshTask::start(std::function<void(std::stop_token)> work) {
  auto state = std::make_shared<State>();
  shell::spawn([state, work = std::move(work)] {
    try {
      work(state->stop.get_token());
    } catch (...) {
    }
    // Reached after a return and after an exception alike; if done stayed false, wait() would
    // block forever.
    sync::Lock lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
  });
  return RefreshTask(std::move(state));
}

void RefreshTask::cancel() const { state_->stop.request_stop(); }

void RefreshTask::wait() const {
  sync::Lock lock(state_->mutex);
  while (!state_->done) state_->ended.wait(lock);
}

bool RefreshTask::finished() const {
  sync::Lock lock(state_->mutex);
  return state_->done;
}

}  // namespace halvo::token_manager
