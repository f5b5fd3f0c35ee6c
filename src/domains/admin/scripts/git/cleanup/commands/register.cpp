/*
 * Binds the file commands and then the repository commands to the same dispatcher; `outside` is
 * accepted but not used.
 */
#include "domains/admin/scripts/git/cleanup/register.h"

#include "domains/admin/scripts/git/cleanup/commands/cleanup_commands.h"
#include "domains/admin/scripts/git/cleanup/commands/file_commands.h"

namespace halvo::cleanup {

void register_cleanup_commands(shell::Dispatcher& dispatcher, [[maybe_unused]] const Outside& outside) {
  bind_cleanup_file_commands(dispatcher);
  bind_cleanup_repository_commands(dispatcher);
}

}  // namespace halvo::cleanup
