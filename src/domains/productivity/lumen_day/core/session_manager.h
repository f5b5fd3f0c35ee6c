#pragma once
// The one routine session that is running, held in memory behind one lock.
// The setup hook registers one manager as shared state (`sessionManager`).
// A command takes the lock with hold(), works on the slot through the held
// handle, and lets the handle go before any request to the hosted table:
//
//   Session copy;
//   {
//     auto held = manager.hold();
//     auto started = held.start_session(SessionType::Morning);
//     ...
//   }  // the lock is released here
//   insert_session_row(client, copy);
#include <cstdint>
#include <optional>

#include "domains/productivity/lumen_day/models/session.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/time/clock.h"

namespace halvo::lumen_day {

struct SessionProgress {
  std::uint64_t current_step = 0;  // completions so far (a step completed twice counts twice)
  std::uint64_t total_steps = 0;   // the length of the flow
  float completion_percentage = 0;
  std::int64_t elapsed_time = 0;
  std::int64_t estimated_remaining = 0;
};

class SessionManager {
 public:
  explicit SessionManager(const time::Clock& clock) : clock_(&clock) {}
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  const time::Clock& clock() const { return *clock_; }

  // The slot under the lock, for as long as the handle lives.
  class Held {
   public:
    // The held session, if any. The handle holds the manager's lock for as
    // long as it lives, which the analysis cannot see through the handle.
    std::optional<Session>& slot() HALVO_NO_THREAD_SAFETY_ANALYSIS { return manager_->slot_; }
    const std::optional<Session>& slot() const HALVO_NO_THREAD_SAFETY_ANALYSIS { return manager_->slot_; }

    // "A session is already in progress. Please complete or stop the current session first."
    // while one is held; otherwise holds a new session with its first step's timer open.
    Result<Session> start_session(SessionType type);
    // "No active session" when empty.
    Result<SessionProgress> progress() const;
    // Take the session out completed; "No active session to complete" when empty.
    Result<Session> complete_session();
    // Take the session out cancelled (timers left as they are); "No active session to stop".
    Result<Session> cancel_session();

    // Whether the held session carries this id.
    bool holds(const uuid::Uuid& id) const;

   private:
    friend class SessionManager;
    explicit Held(SessionManager& m) : manager_(&m), lock_(m.mutex_) {}
    SessionManager* manager_;
    sync::Lock lock_;
  };

  Held hold() { return Held(*this); }

 private:
  const time::Clock* clock_;
  sync::Mutex mutex_;
  std::optional<Session> slot_ HALVO_GUARDED_BY(mutex_);
};

}  // namespace halvo::lumen_day

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, SessionProgress,
                            HALVO_FIELDS(current_step, total_steps, completion_percentage, elapsed_time,
                                         estimated_remaining));
