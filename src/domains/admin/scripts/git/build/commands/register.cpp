/*
 * Hands one dispatcher to the three binders of the build screen in turn; `outside` is accepted but
 * not used.
 */
#include "domains/admin/scripts/git/build/register.h"

#include "domains/admin/scripts/git/build/commands/parts.h"

namespace halvo::build {

void register_build_commands(shell::Dispatcher& dispatcher, [[maybe_unused]] const Outside& outside) {
  bind_build_config_commands(dispatcher);
  bind_build_file_commands(dispatcher);
  bind_signing_commands(dispatcher);
}

}  // namespace halvo::build
