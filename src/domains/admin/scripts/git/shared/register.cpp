#include "domains/admin/scripts/git/shared/register.h"

#include "domains/admin/scripts/git/shared/git_commands.h"
#include "domains/admin/scripts/git/tags/commands.h"

namespace halvo::git {

void register_git_commands(shell::Dispatcher& dispatcher, [[maybe_unused]] const Outside& outside) {
  bind_shared_git_commands(dispatcher);
  tags::bind_tag_commands(dispatcher);
}

}  // namespace halvo::git
