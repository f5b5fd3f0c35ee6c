/*
 * Adds the routine screens' command groups to one dispatcher; the session and review groups are
 * also given the clock taken from `outside`.
 */
#include "domains/productivity/lumen_day/register.h"

namespace halvo::lumen_day {

void register_routine_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  const time::Clock& clock = outside.time();
  register_session_commands(dispatcher, clock);
  register_input_commands(dispatcher);
  register_review_commands(dispatcher, clock);
  register_journal_commands(dispatcher);
  register_affirmation_commands(dispatcher);
  register_media_commands(dispatcher);
}

}  // namespace halvo::lumen_day
