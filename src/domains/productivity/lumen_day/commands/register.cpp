#include "domains/productivity/lumen_day/commands/register.h"

namespace halvo::lumen_day {

void register_routine_commands(shell::Dispatcher& dispatcher, const time::Clock& clock) {
  register_session_commands(dispatcher, clock);
  register_input_commands(dispatcher);
  register_review_commands(dispatcher, clock);
}

}  // namespace halvo::lumen_day
