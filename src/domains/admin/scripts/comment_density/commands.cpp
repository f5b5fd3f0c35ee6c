/*
 * Makes the project root available to the shell: registration binds one command name to a handler
 * that looks the root up on each call and answers with its path as text.
 */
#include "domains/admin/scripts/comment_density/commands.h"

#include "domains/admin/scripts/comment_density/services/directory_service.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"

namespace halvo::comment_density {
namespace {

using shell::Call;

Result<std::string> get_project_root(Call&) { return shell::answer(path_text(find_project_root())); }

}  // namespace

void register_comment_density_commands(shell::Dispatcher& dispatcher) {
  dispatcher.bind("get_project_root", get_project_root);
}

}  // namespace halvo::comment_density
