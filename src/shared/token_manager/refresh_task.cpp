#include "shared/token_manager/refresh_task.h"

#include <condition_variable>
#include <mutex>

#include "platform/shell/runtime.h"

namespace halvo::token_manager {

struct RefreshTask::State {
  std::stop_source stop;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

RefreshTask RefreshTask::start(std::function<void(std::stop_token)> work) {
  auto state = std::make_shared<State>();
  shell::spawn([state, work = std::move(work)] {
    try {
      work(state->stop.get_token());
    } catch (...) {
    }
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
  });
  return RefreshTask(std::move(state));
}

void RefreshTask::cancel() const { state_->stop.request_stop(); }

void RefreshTask::wait() const {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->done; });
}

bool RefreshTask::finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->done;
}

}  // namespace halvo::token_manager
