#pragma once
// The commands of the tag screens: tag manager set-up, listing, remotes and
// repository check, the tag operations (backup, delete one, delete all,
// preview), repository analysis and the git environment diagnosis.
#include <string>

#include "platform/shell/dispatcher.h"

namespace halvo {
struct Outside;
}
namespace halvo::git {
struct SharedGitConfig;
}

namespace halvo::tags {

void bind_tag_commands(shell::Dispatcher& dispatcher, const Outside& outside);

// The answer of diagnose_git_environment (JSON object text, keys sorted),
// git asked with the runner and the settings of `room`.
std::string diagnose_git_environment_json(const git::SharedGitConfig& room);

}  // namespace halvo::tags
