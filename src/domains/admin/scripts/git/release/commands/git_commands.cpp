#include "domains/admin/scripts/git/release/commands/git_commands.h"

#include <chrono>
#include <utility>

#include "domains/admin/scripts/git/release/commands/envelope.h"
#include "domains/admin/scripts/git/release/models/commit_config.h"
#include "domains/admin/scripts/git/release/services/git_service.h"
#include "domains/admin/scripts/git/shared/ref_names.h"
#include "platform/shell/call.h"

namespace halvo::release {

namespace {

using shell::Call;
using Clock = std::chrono::steady_clock;

std::uint64_t elapsed_ms(Clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

GitOperationResult operation_result(const process::Outcome& o, std::string command, Clock::time_point start) {
  GitOperationResult r{o.success(), out_text(o), std::nullopt, std::move(command), 0};
  if (!r.success) {
    auto error = err_text(o);
    if (o.timed_out) error += (error.empty() ? "" : "\n") + std::string("git did not finish in time and was stopped");
    r.error = std::move(error);
  }
  r.duration_ms = elapsed_ms(start);
  return r;
}

// A name refused before git runs: the operation failed, nothing was changed.
GitOperationResult refused(std::string why, std::string command, Clock::time_point start) {
  return GitOperationResult{false, "", std::move(why), std::move(command), elapsed_ms(start)};
}

Result<std::string> get_git_status(Call&) { return envelope(get_repository_status()); }

Result<std::string> get_current_branch(Call&) { return envelope(get_current_branch_name(".")); }

Result<std::string> release_is_git_repository(Call&) { return envelope_ok(git_dir_present(".")); }

Result<std::string> get_commit_history(Call& call) {
  auto limit = call.opt<std::uint64_t>("limit");
  if (!limit) return fail(limit.error());
  auto since = call.opt<std::string>("since");
  if (!since) return fail(since.error());
  return envelope(read_commit_log(*limit, *since));
}

// The commands below run nothing: the release screen shows these fixed values.
Result<std::string> get_ahead_behind_counts(Call&) { return envelope_ok(std::vector<std::uint64_t>{0, 0}); }

Result<std::string> get_last_commit(Call&) {
  return envelope_ok(CommitInfo{"abc123", "Initial commit", "Developer", "2024-01-01", {}});
}

Result<std::string> get_git_diff(Call&) { return envelope_ok(std::string("diff --git a/file.txt b/file.txt")); }

Result<std::string> extract_commit_hash(Call&) { return envelope_ok(std::string("abc123")); }

Result<GitOperationResult> commit(const std::string& message, const std::vector<std::string>& files) {
  const auto start = Clock::now();
  auto folder = project_folder();
  if (!folder) return fail(folder.error());
  std::vector<std::string> add{"add"};
  if (files.empty()) {
    add.push_back(".");
  } else {
    add.push_back("--");
    add.insert(add.end(), files.begin(), files.end());
  }
  auto staged = run_release_git(add, folder->string());
  if (!staged) return fail(staged.error());
  if (!staged->success())
    return fail((files.empty() ? "Failed to add all changes to staging: " : "Failed to add files to staging: ") +
                err_text(*staged));
  auto committed = run_release_git({"commit", "-m", message}, folder->string());
  if (!committed) return fail(committed.error());
  return operation_result(*committed, "git commit -m \"" + message + "\"", start);
}

Result<std::string> create_commit(Call& call) {
  auto message = call.arg<std::string>("message");
  if (!message) return fail(message.error());
  auto files = call.arg<std::vector<std::string>>("files");
  if (!files) return fail(files.error());
  auto config = call.arg<CommitConfig>("config");
  if (!config) return fail(config.error());
  return envelope(commit(*message, *files));
}

Result<GitOperationResult> tag(const std::string& name, const std::optional<std::string>& message,
                               const std::optional<std::string>& commit_hash) {
  const auto start = Clock::now();
  std::string command = "git tag " + name;
  if (auto valid = git::check_ref_name(name, "tag"); !valid) return refused(valid.error(), command, start);
  if (commit_hash && commit_hash->starts_with("-"))
    return refused("Invalid commit: " + *commit_hash, command, start);
  std::vector<std::string> args{"tag"};
  if (message) args.insert(args.end(), {"-m", *message});
  args.insert(args.end(), {"--", name});
  if (commit_hash) args.push_back(*commit_hash);
  auto o = run_release_git(args);
  if (!o) return fail(o.error());
  return operation_result(*o, std::move(command), start);
}

Result<std::string> create_tag(Call& call) {
  auto name = call.arg<std::string>("tagName");
  if (!name) return fail(name.error());
  auto message = call.opt<std::string>("message");
  if (!message) return fail(message.error());
  auto hash = call.opt<std::string>("commitHash");
  if (!hash) return fail(hash.error());
  return envelope(tag(*name, *message, *hash));
}

Result<GitOperationResult> push(const std::optional<std::string>& branch, bool tags) {
  const auto start = Clock::now();
  if (branch)
    if (auto valid = git::check_ref_name(*branch, "branch"); !valid) return refused(valid.error(), "git push", start);
  std::vector<std::string> args{"push"};
  if (tags) args.push_back("--tags");
  args.insert(args.end(), {"--", "origin"});
  if (branch) args.push_back(*branch);
  auto o = run_release_git(args);
  if (!o) return fail(o.error());
  return operation_result(*o, "git push", start);
}

Result<std::string> push_to_remote(Call& call) {
  auto branch = call.opt<std::string>("branch");
  if (!branch) return fail(branch.error());
  auto tags = call.arg<bool>("tags");
  if (!tags) return fail(tags.error());
  return envelope(push(*branch, *tags));
}

}  // namespace

void bind_git_commands(shell::Dispatcher& dispatcher) {
  dispatcher.bind("get_git_status", get_git_status, shell::Lane::blocking);
  dispatcher.bind("get_current_branch", get_current_branch, shell::Lane::blocking);
  dispatcher.bind("release_is_git_repository", release_is_git_repository, shell::Lane::blocking);
  dispatcher.bind("get_commit_history", get_commit_history, shell::Lane::blocking);
  dispatcher.bind("get_ahead_behind_counts", get_ahead_behind_counts, shell::Lane::blocking);
  dispatcher.bind("get_last_commit", get_last_commit, shell::Lane::blocking);
  dispatcher.bind("get_git_diff", get_git_diff, shell::Lane::blocking);
  dispatcher.bind("extract_commit_hash", extract_commit_hash, shell::Lane::blocking);
  dispatcher.bind("create_commit", create_commit, shell::Lane::blocking);
  dispatcher.bind("create_tag", create_tag, shell::Lane::blocking);
  dispatcher.bind("push_to_remote", push_to_remote, shell::Lane::blocking);
}

}  // namespace halvo::release
