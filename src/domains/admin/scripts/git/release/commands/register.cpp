/*
 * Registers the release commands by handing one dispatcher to seven binders, one for each group of
 * commands. A new group becomes reachable once its binder is called here.
 */
#include "domains/admin/scripts/git/release/register.h"

#include "domains/admin/scripts/git/release/commands/changelog_commands.h"
#include "domains/admin/scripts/git/release/commands/check_commands.h"
#include "domains/admin/scripts/git/release/commands/git_commands.h"
#include "domains/admin/scripts/git/release/commands/version_commands.h"

namespace halvo::release {

// The second parameter belongs to the shared signature; the binders take the dispatcher alone.
void register_release_commands(shell::Dispatcher& dispatcher, [[maybe_unused]] const Outside& outside) {
  bind_version_commands(dispatcher);
  bind_git_commands(dispatcher);
  bind_changed_file_commands(dispatcher);
  bind_changelog_commands(dispatcher);
  bind_release_settings_commands(dispatcher);
  bind_check_commands(dispatcher);
  bind_release_run_commands(dispatcher);
}

}  // namespace halvo::release
