#pragma once
// The buzzer system: its two registered states, its start, its close-down
// step, and the LEDs as the session commands reach them.

#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_driver.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::shell {
class App;
}  // namespace halvo::shell

namespace halvo::buzzer {

// Whether the buzzer system was started in this process.
struct VessaBuzzerState {
  sync::Mutex mutex;
  bool initialized HALVO_GUARDED_BY(mutex) = false;
};

// The dial's input state as registered at start-up; the driver keeps its own.
struct BuzzerState {
  sync::Mutex mutex;
  BuzzerDeviceState state HALVO_GUARDED_BY(mutex);
};

// Starts the driver once per process: the event channel, the listener on the
// blocking workers, and "buzzer-status" stamped with `clock`'s time. Answers
// "initialized", "already initialized" or "Buzzer läuft bereits"; errors
// "VessaBuzzerState not managed", "BuzzerState not managed".
Result<std::string> start_buzzer(const time::Clock& clock, shell::App& app);

// Registers both states, the dial's input state as of `clock`'s now, and
// makes the session commands' "LEDs off" reach the dial.
void register_buzzer_states(shell::App& app, const time::Clock& clock);

// The close-down step: ends the newest open tracking session, through
// `outside`'s HTTP client, with its clock's now and the note "Session ended by app closure", waiting no longer than
// kCloseDownLimit. The LEDs and the MIDI connections stay as they are.
inline constexpr std::chrono::seconds kCloseDownLimit{5};
void end_session_on_app_close(const Outside& outside);

}  // namespace halvo::buzzer
