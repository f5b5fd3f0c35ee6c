#pragma once
// The file and project commands of the clean-up tool: read_file_safe,
// write_file_safe, detect_project_type, format_bytes, is_git_repository.
#include "platform/shell/dispatcher.h"

namespace halvo::cleanup {

void bind_cleanup_file_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::cleanup
