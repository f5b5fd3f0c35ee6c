#pragma once
// How the git tools start `git`: argv only, stdin empty, both outputs
// captured, and no way to ask for a password: GIT_TERMINAL_PROMPT=0, and the
// askpass programs (GIT_ASKPASS, SSH_ASKPASS, SSH_ASKPASS_REQUIRE) cleared, so
// a remote that wants one fails instead of waiting. The user's credential
// helpers, ssh keys and agent still serve.
//
// Nothing git starts can wait for a person either: GIT_EDITOR and
// GIT_SEQUENCE_EDITOR are ":", which git takes as an editor that accepts the
// text as it is without starting anything (a tag or commit that would need a
// message written gets git's own refusal, "fatal: no tag message?", an
// interactive rebase runs its list as proposed), GIT_MERGE_AUTOEDIT=no, and
// GIT_PAGER is "cat". The child runs in a session of its own with no
// controlling terminal (platform/process), so ssh and git find no /dev/tty to
// ask a passphrase or a host key question on and fail at once; GPG_TTY is
// cleared, so the signing program's pinentry is not sent to a terminal
// either.
//
// Every git child has a time limit that ends its whole process group. Git
// that talks to a remote (fetch, pull, push, ls-remote, clone, remote,
// submodule) gets the network limit, a setting (HALVO_GIT_NETWORK_TIMEOUT_SECS,
// default 300 s), and git's own low-speed limits (under 1000 bytes a second
// for 60 s, or the network limit when shorter, ends a transfer); the rest gets
// HALVO_GIT_TIMEOUT_SECS (default 600 s). Both settings take decimal seconds.
//
// What git prints does not follow the user's configuration: the settings that
// change git's text (signature lines, colour, log encoding and format, hash
// abbreviation, path quoting, diff prefixes, sort orders, status forms...)
// are pinned to git's defaults through the child's environment
// (GIT_CONFIG_COUNT and its entries, or the end of GIT_CONFIG_PARAMETERS when
// the environment holds one), for every subcommand but `config`. diff, log,
// show and whatchanged also get --no-ext-diff --no-textconv, blame
// --no-textconv, right after the subcommand, and GIT_DIFF_OPTS is cleared.
// Settings that say what git should do (hooks, signing, identity) stay.
// The arguments the caller gave are those that texts about the run show.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"

namespace halvo::env {
class Settings;
}

namespace halvo::git {

// The command line of one git child as described above, its time limits and
// the configuration already passed through the environment read from
// `settings`. Only start_git (git_runner.h) hands it to a runner.
process::Command git_command(std::vector<std::string> args, std::filesystem::path cwd,
                             const env::Settings& settings);

// "git " followed by the arguments joined with single blanks (unquoted).
std::string git_command_text(const std::vector<std::string>& args);

// Where the subcommand is: the first argument after git's own options (and
// the values those take). nullopt when there is none.
std::optional<std::size_t> git_subcommand_index(const std::vector<std::string>& args);

// True for the subcommands that talk to a remote.
bool is_network_subcommand(std::string_view subcommand);

// The two time limits, read from their settings on each call.
std::chrono::milliseconds git_network_time_limit(const env::Settings& settings);
std::chrono::milliseconds git_local_time_limit(const env::Settings& settings);
// The limit git_command gives a run of these arguments: the network limit for
// a subcommand that talks to a remote, the local one otherwise.
std::chrono::milliseconds git_time_limit(const std::vector<std::string>& args, const env::Settings& settings);

}  // namespace halvo::git
