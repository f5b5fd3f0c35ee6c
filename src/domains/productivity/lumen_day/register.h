#pragma once
// The routine session commands: starting, stepping through, pausing and
// ending the session that the session manager holds, mirrored to the hosted
// table `sessions`; the session inputs; daily summaries, streaks and
// statistics of the completed sessions; and the clean-up of duplicate active
// rows. The manager comes from the state registry (`sessionManager`); the
// commands that do not use it read the time from the room's clock. Beside
// them the journal, the affirmations and the media, whose services come from
// the state registry (`journalService`, `affirmationService`, `supabase`);
// the media kept in the secure storage are scrambled with the room's settings.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::lumen_day {

void register_routine_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::lumen_day
