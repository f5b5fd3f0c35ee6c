/*
 * Implements the operations on the single running session, all through a handle that owns the
 * manager's lock. Starting fills the slot, completing or cancelling empties it, and progress only
 * reads it. Sessions are handed back by value, so a caller can go on using one after the handle is
 * gone.
 */
#include "domains/productivity/lumen_day/core/session_manager.h"

namespace halvo::lumen_day {

Result<Session> SessionManager::Held::start_session(SessionType type) {
  auto& slot = this->slot();
  if (slot) return fail("A session is already in progress. Please complete or stop the current session first.");
  const auto& clock = *manager_->clock_;
  Session s = new_session(type, clock);
  s.step_timers.push_back(StepTimer{s.current_step, clock.now(), std::nullopt, std::nullopt});
  slot = s;
  return s;
}

// For a morning flow of 6 steps with 2 completions of 60 and 120 seconds, the average is 90, 4
// steps are left, the estimate is 360 and the percentage about 33.3.
Result<SessionProgress> SessionManager::Held::progress() const {
  const auto& slot = this->slot();
  if (!slot) return fail("No active session");
  const auto completed = static_cast<std::uint64_t>(slot->completed_steps.size());
  const auto total = static_cast<std::uint64_t>(flow_of(slot->session_type).size());
  SessionProgress p;
  p.current_step = completed;
  p.total_steps = total;
  p.elapsed_time = whole_seconds(slot->start_time, manager_->clock_->now());
  std::int64_t average = 0;
  if (completed > 0) {
    std::int64_t sum = 0;
    // A timer still open has no duration and adds nothing.
    for (const auto& t : slot->step_timers) sum += t.duration_seconds.value_or(0);
    average = sum / static_cast<std::int64_t>(completed);
  }
  // Repeated completions can pass the total, where the unsigned subtraction would wrap.
  const std::uint64_t left = completed >= total ? 0 : total - completed;
  p.estimated_remaining = average * static_cast<std::int64_t>(left);
  p.completion_percentage = static_cast<float>(completed) / static_cast<float>(total) * 100.0f;
  return p;
}

Result<Session> SessionManager::Held::complete_session() {
  // Taking the session out empties the slot, so a new one can start afterwards.
  auto taken = std::exchange(slot(), std::nullopt);
  if (!taken) return fail("No active session to complete");
  mark_session_completed(*taken, *manager_->clock_);
  return std::move(*taken);
}

Result<Session> SessionManager::Held::cancel_session() {
  auto taken = std::exchange(slot(), std::nullopt);
  if (!taken) return fail("No active session to stop");
  taken->state = SessionState::Cancelled;
  taken->end_time = manager_->clock_->now();
  return std::move(*taken);
}

bool SessionManager::Held::holds(const uuid::Uuid& id) const {
  // The emptiness test must come first, since it guards the access to the id.
  return slot() && slot()->id == id;
}

}  // namespace halvo::lumen_day

HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::SessionProgress);
