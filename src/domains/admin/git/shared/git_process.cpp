#include "domains/admin/git/shared/git_process.h"

#include <algorithm>
#include <charconv>

#include "platform/env/seconds_setting.h"
#include "platform/env/settings.h"

namespace halvo::git {
namespace {

using std::chrono::milliseconds;


// git's global options that take a separate value.
bool takes_value(std::string_view arg) {
  return arg == "-C" || arg == "-c" || arg == "--git-dir" || arg == "--work-tree" || arg == "--namespace" ||
         arg == "--super-prefix" || arg == "--list-cmds" || arg == "--attr-source" || arg == "--config-env";
}

// What the user's configuration may change in the text git prints, pinned to
// git's own defaults, so that every answer read from git is the same whatever
// the home folder holds (signature lines, colour, another log encoding,
// abbreviated or decorated hashes, quoted paths, prefixes, sort orders,
// columns, short or branch status). Settings that say what git should do
// (hooks, signing new commits and tags, the user's name, remotes, the
// editor) are not among them.
constexpr std::pair<std::string_view, std::string_view> kOutputSettings[] = {
    {"log.showSignature", "false"},
    {"i18n.logOutputEncoding", "UTF-8"},
    {"color.ui", "never"},
    {"color.advice", "never"},
    {"color.branch", "never"},
    {"color.diff", "never"},
    {"color.grep", "never"},
    {"color.interactive", "never"},
    {"color.push", "never"},
    {"color.remote", "never"},
    {"color.showBranch", "never"},
    {"color.status", "never"},
    {"color.transport", "never"},
    {"column.ui", "never"},
    {"column.branch", "never"},
    {"column.clean", "never"},
    {"column.status", "never"},
    {"column.tag", "never"},
    {"format.pretty", "medium"},
    {"log.date", "default"},
    {"log.decorate", "auto"},
    {"log.abbrevCommit", "false"},
    {"log.showRoot", "true"},
    {"log.follow", "false"},
    {"log.mailmap", "true"},
    {"core.abbrev", "auto"},
    // The readers of paths in git's text expect C-quoted names, git's default.
    {"core.quotePath", "true"},
    {"diff.noprefix", "false"},
    {"diff.mnemonicPrefix", "false"},
    {"diff.relative", "false"},
    {"diff.renames", "true"},
    {"diff.renameLimit", "1000"},
    {"diff.algorithm", "myers"},
    {"diff.context", "3"},
    {"diff.interHunkContext", "0"},
    {"diff.indentHeuristic", "true"},
    {"diff.suppressBlankEmpty", "false"},
    {"diff.orderFile", "/dev/null"},
    {"diff.submodule", "short"},
    {"diff.statGraphWidth", "0"},
    {"status.short", "false"},
    {"status.branch", "false"},
    {"status.showUntrackedFiles", "normal"},
    {"status.relativePaths", "true"},
    {"status.renames", "true"},
    {"status.renameLimit", "1000"},
    {"status.showStash", "false"},
    {"status.aheadBehind", "true"},
    {"status.submoduleSummary", "false"},
    {"status.displayCommentPrefix", "false"},
    // A sort key given on the command line comes after these and decides.
    {"tag.sort", "refname"},
    {"branch.sort", "refname"},
    {"blame.date", "iso"},
    {"blame.showEmail", "false"},
    {"blame.blankBoundary", "false"},
    {"blame.showRoot", "false"},
    {"grep.lineNumber", "false"},
    {"grep.column", "false"},
    {"grep.fullName", "false"},
};

using Setting = std::pair<std::string, std::string>;

// git's single quoting of one word, as in GIT_CONFIG_PARAMETERS.
std::string single_quoted(std::string_view word) {
  std::string out = "'";
  for (char ch : word) {
    if (ch == '\'' || ch == '!') {
      out += "'\\";
      out += ch;
      out += '\'';
    } else {
      out += ch;
    }
  }
  return out + "'";
}

// Configuration passed to the child through the environment, after what the
// environment already passes that way (as the settings read it), so that
// these entries decide.
// git reads GIT_CONFIG_COUNT's entries before GIT_CONFIG_PARAMETERS (what a
// `git -c` above this process leaves there): when that is set, the entries
// are added at its end instead.
void add_config(process::Command& c, const std::vector<Setting>& entries, const env::Settings& settings) {
  if (entries.empty()) return;
  if (auto parameters = settings.get_non_empty("GIT_CONFIG_PARAMETERS")) {
    std::string text = std::move(*parameters);
    for (const auto& [key, value] : entries) text += ' ' + single_quoted(key + '=' + value);
    c.env_set["GIT_CONFIG_PARAMETERS"] = std::move(text);
    return;
  }
  int count = 0;
  if (auto counted = settings.get_non_empty("GIT_CONFIG_COUNT")) {
    auto [end, ec] = std::from_chars(counted->data(), counted->data() + counted->size(), count);
    if (ec != std::errc() || end != counted->data() + counted->size() || count < 0) count = 0;
  }
  for (const auto& [key, value] : entries) {
    c.env_set["GIT_CONFIG_KEY_" + std::to_string(count)] = key;
    c.env_set["GIT_CONFIG_VALUE_" + std::to_string(count)] = value;
    ++count;
  }
  c.env_set["GIT_CONFIG_COUNT"] = std::to_string(count);
}

// Options that keep programs the user configured for diffs out of the text:
// an external diff (diff.external, GIT_EXTERNAL_DIFF, a diff driver's
// command) and textconv filters, which configuration cannot switch off.
// They go right after the subcommand, so options given later still decide.
std::vector<std::string_view> diff_program_options(std::string_view subcommand) {
  if (subcommand == "diff" || subcommand == "log" || subcommand == "show" || subcommand == "whatchanged")
    return {"--no-ext-diff", "--no-textconv"};
  if (subcommand == "blame") return {"--no-textconv"};
  return {};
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

milliseconds git_network_time_limit(const env::Settings& settings) {
  return env::seconds_setting(settings, "HALVO_GIT_NETWORK_TIMEOUT_SECS", std::chrono::seconds(300));
}
milliseconds git_local_time_limit(const env::Settings& settings) {
  return env::seconds_setting(settings, "HALVO_GIT_TIMEOUT_SECS", std::chrono::seconds(600));
}

milliseconds git_time_limit(const std::vector<std::string>& args, const env::Settings& settings) {
  auto sub = git_subcommand_index(args);
  return sub && is_network_subcommand(args[*sub]) ? git_network_time_limit(settings) : git_local_time_limit(settings);
}

process::Command git_command(std::vector<std::string> args, std::filesystem::path cwd,
                             const env::Settings& settings) {
  process::Command c;
  c.program = "git";
  auto sub = git_subcommand_index(args);
  std::string_view subcommand = sub ? std::string_view(args[*sub]) : std::string_view();
  bool network = is_network_subcommand(subcommand);
  std::vector<Setting> pinned;
  // `git config` prints the settings themselves; pinned ones would show up there.
  if (sub && subcommand != "config")
    for (const auto& [key, value] : kOutputSettings) pinned.emplace_back(key, value);
  if (auto options = diff_program_options(subcommand); !options.empty())
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(*sub) + 1, options.begin(), options.end());
  c.args = std::move(args);
  c.cwd = std::move(cwd);
  c.env_set["GIT_TERMINAL_PROMPT"] = "0";
  // No editor, pager or merge message editing that would wait for a person.
  c.env_set["GIT_EDITOR"] = ":";
  c.env_set["GIT_SEQUENCE_EDITOR"] = ":";
  c.env_set["GIT_MERGE_AUTOEDIT"] = "no";
  c.env_set["GIT_PAGER"] = "cat";
  // GPG_TTY would name the terminal the application was started from to the
  // signing program, where a curses pinentry could ask for a passphrase.
  c.env_unset = {"GIT_ASKPASS", "SSH_ASKPASS", "SSH_ASKPASS_REQUIRE", "GIT_DIFF_OPTS", "GPG_TTY"};
  if (network) {
    auto limit = git_network_time_limit(settings);
    auto low_speed = std::max<long long>(1, std::min<long long>(60, limit.count() / 1000));
    pinned.emplace_back("http.lowSpeedLimit", "1000");
    pinned.emplace_back("http.lowSpeedTime", std::to_string(low_speed));
    c.timeout = limit;
  } else {
    c.timeout = git_local_time_limit(settings);
  }
  add_config(c, pinned, settings);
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
