#pragma once
// The git tools catalogue answer; the rows of the shared git commands (the
// "shared_git_" set and their "git_" twins) are in commands.cpp, bound by
// register_git_commands (register.h) with the tag commands.
#include <string>

namespace halvo::git {

// The catalogue answer of git_get_tools_info (a MessageResponse).
std::string tools_info_json();

}  // namespace halvo::git
