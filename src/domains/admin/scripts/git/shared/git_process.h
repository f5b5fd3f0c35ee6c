#pragma once
// How the git tools start `git`: argv only, stdin empty, both outputs
// captured, and GIT_TERMINAL_PROMPT=0 so a remote that wants a password fails
// instead of waiting for a terminal that is not there.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace halvo::git {

process::Command git_command(std::vector<std::string> args, std::filesystem::path cwd = {});

// "git " followed by the arguments joined with single blanks (unquoted).
std::string git_command_text(const std::vector<std::string>& args);

}  // namespace halvo::git
