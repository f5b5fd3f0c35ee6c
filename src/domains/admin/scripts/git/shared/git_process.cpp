#include "domains/admin/scripts/git/shared/git_process.h"

#include <algorithm>
#include <charconv>

#include "platform/env/env.h"
#include "platform/env/seconds_setting.h"

namespace halvo::git {
namespace {

using std::chrono::milliseconds;


// git's global options that take a separate value.
bool takes_value(std::string_view arg) {
  return arg == "-C" || arg == "-c" || arg == "--git-dir" || arg == "--work-tree" || arg == "--namespace" ||
         arg == "--super-prefix" || arg == "--list-cmds" || arg == "--attr-source" || arg == "--config-env";
}

// Configuration passed to the child through the environment, after any the
// caller's environment already passes that way.
void add_config(process::Command& c, std::initializer_list<std::pair<std::string, std::string>> entries) {
  int count = 0;
  if (auto given = env::get_non_empty("GIT_CONFIG_COUNT")) {
    auto [end, ec] = std::from_chars(given->data(), given->data() + given->size(), count);
    if (ec != std::errc() || count < 0) count = 0;
  }
  for (const auto& [key, value] : entries) {
    c.env_set["GIT_CONFIG_KEY_" + std::to_string(count)] = key;
    c.env_set["GIT_CONFIG_VALUE_" + std::to_string(count)] = value;
    ++count;
  }
  c.env_set["GIT_CONFIG_COUNT"] = std::to_string(count);
}

}  // namespace

std::optional<std::size_t> git_subcommand_index(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") return i + 1 < args.size() ? std::optional(i + 1) : std::nullopt;
    if (a.empty() || a.front() != '-') return i;
    if (takes_value(a)) ++i;
  }
  return std::nullopt;
}

bool is_network_subcommand(std::string_view s) {
  return s == "fetch" || s == "pull" || s == "push" || s == "ls-remote" || s == "clone" || s == "remote" ||
         s == "submodule" || s == "fetch-pack" || s == "send-pack" || s == "archive";
}

milliseconds git_network_time_limit() {
  return env::seconds_setting("HALVO_GIT_NETWORK_TIMEOUT_SECS", std::chrono::seconds(300));
}
milliseconds git_local_time_limit() {
  return env::seconds_setting("HALVO_GIT_TIMEOUT_SECS", std::chrono::seconds(600));
}

process::Command git_command(std::vector<std::string> args, std::filesystem::path cwd) {
  process::Command c;
  c.program = "git";
  auto sub = git_subcommand_index(args);
  bool network = sub && is_network_subcommand(args[*sub]);
  c.args = std::move(args);
  c.cwd = std::move(cwd);
  c.env_set["GIT_TERMINAL_PROMPT"] = "0";
  c.env_unset = {"GIT_ASKPASS", "SSH_ASKPASS", "SSH_ASKPASS_REQUIRE"};
  if (network) {
    auto limit = git_network_time_limit();
    auto low_speed = std::max<long long>(1, std::min<long long>(60, limit.count() / 1000));
    add_config(c, {{"http.lowSpeedLimit", "1000"}, {"http.lowSpeedTime", std::to_string(low_speed)}});
    c.timeout = limit;
  } else {
    c.timeout = git_local_time_limit();
  }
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
