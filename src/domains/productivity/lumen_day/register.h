#pragma once
// The routine session commands: starting, stepping through, pausing and
// ending the session that the session manager holds, mirrored to the hosted
// table `sessions`; the session inputs; daily summaries, streaks and
// statistics of the completed sessions; and the clean-up of duplicate active
// rows. The manager comes from the state registry (`sessionManager`); the
// commands that do not use it read the time from `clock`.
#include "support/time/clock.h"
#include "platform/outside/outside.h"

namespace halvo::shell {
class Dispatcher;
}

namespace halvo::lumen_day {

void register_routine_commands(shell::Dispatcher& dispatcher, const Outside& outside);

// The parts, each binding its own commands.
void register_session_commands(shell::Dispatcher& dispatcher, const time::Clock& clock);
void register_input_commands(shell::Dispatcher& dispatcher);
void register_review_commands(shell::Dispatcher& dispatcher, const time::Clock& clock);
// Journal, affirmations and media: their services come from the state registry
// (`journalService`, `affirmationService`, `supabase`).
void register_journal_commands(shell::Dispatcher& dispatcher);
void register_affirmation_commands(shell::Dispatcher& dispatcher);
void register_media_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::lumen_day
