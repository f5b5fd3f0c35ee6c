#include "domains/admin/scripts/git/shared/git_process.h"

namespace halvo::git {

process::Command git_command(std::vector<std::string> args, std::filesystem::path cwd) {
  process::Command c;
  c.program = "git";
  c.args = std::move(args);
  c.cwd = std::move(cwd);
  c.env_set["GIT_TERMINAL_PROMPT"] = "0";
  return c;
}

std::string git_command_text(const std::vector<std::string>& args) {
  std::string text = "git ";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) text += ' ';
    text += args[i];
  }
  return text;
}

}  // namespace halvo::git
