#include "domains/admin/git/release/services/smart_commit.h"

#include <algorithm>
#include <utility>

#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "platform/process/tool_output.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

// One git run in the repository folder (an empty one is the current
// directory): the start failure's text, or the finished run.
struct Run {
  std::optional<std::string> start_error;
  process::Outcome outcome;

  bool ok() const { return !start_error && outcome.success(); }
  // The cause after a step's prefix: why git did not start, or what it wrote
  // to standard error (untrimmed). Where that is blank, what git wrote on
  // standard output ("nothing to commit" goes there), and where git said
  // nothing at all, how it ended: a refusal always says why.
  std::string cause() const {
    if (start_error) return *start_error;
    std::string said = err_text(outcome);
    if (text::is_blank(said)) {
      said = process::tool_said(outcome);
      if (said.empty() && !outcome.timed_out) said = outcome.describe();
    }
    said = text::quoted_start(said);
    if (outcome.timed_out) said += (said.empty() ? "" : "\n") + std::string("git did not finish in time and was stopped");
    return said;
  }
};

Run run(const Outside& outside, const std::vector<std::string>& args, const std::string& folder) {
  auto o = git::run_git_outcome(git::git_in_folder(outside, folder), args);
  if (!o) return {o.error().text(), {}};
  return {std::nullopt, std::move(*o)};
}

// A fact asked of git in the repository folder: the run, and the value when
// git exited with 0.
template <class T>
std::pair<Run, std::optional<T>> ask_in_folder(const Outside& outside, const git::GitFact<T>& fact, const std::string& folder) {
  auto reading = git::ask_git_outcome(git::git_in_folder(outside, folder), fact);
  if (!reading) return {Run{reading.error().text(), {}}, std::nullopt};
  return {Run{std::nullopt, std::move(reading->outcome)}, std::move(reading->value)};
}

// The text of a failed step: `start` when git did not start, else `exit`,
// each followed by the cause.
std::string step_text(const Run& r, std::string_view start, std::string_view exit) {
  return std::string(r.start_error ? start : exit) + r.cause();
}

}  // namespace

Result<std::string> smart_commit_folder(const Outside& outside) {
  if (auto configured = outside.setting().get("GIT_REPOSITORY_PATH"); configured && text::is_valid_utf8(*configured))
    return *configured;
  auto top = git::ask_top_level(git::git_config(outside));
  if (!top) return fail(top.error().context("Failed to verify git repository: "));
  if (!top->value) return fail("Not a git repository: " + Run{std::nullopt, std::move(top->outcome)}.cause());
  return text::from_utf8_lossy(top->value->string());
}

std::vector<std::string> smart_commit_arguments(std::string_view message) {
  auto blank = message.find("\n\n");
  if (blank == std::string_view::npos) return {"commit", "-m", std::string(text::trim(message))};
  return {"commit", "-m", std::string(text::trim(message.substr(0, blank))), "-m",
          std::string(text::trim(message.substr(blank + 2)))};
}

SmartCommitOutcome create_smart_commit(const Outside& outside, std::string_view message, bool auto_stage) {
  const auto found = smart_commit_folder(outside);
  if (!found) return {false, found.error().text()};
  const std::string& folder = *found;
  if (auto [check, dir] = ask_in_folder(outside, git::git_dir_fact(), folder); !dir) {
    if (check.start_error) return {false, "Failed to verify git repository: " + *check.start_error};
    return {false, "Not a git repository: " + text::quoted_start(folder)};
  }
  if (auto_stage)
    if (auto add = run(outside, {"add", "-A"}, folder); !add.ok())
      return {false, step_text(add, "Failed to execute git add: ", "Failed to stage files: ")};
  if (auto commit = run(outside, smart_commit_arguments(message), folder); !commit.ok())
    return {false, step_text(commit, "Failed to execute git commit: ", "Failed to create commit: ")};

  auto push = run(outside, {"push"}, folder);
  if (push.ok()) return {true, std::nullopt};
  const auto push_failed = [&] { return SmartCommitOutcome{true, "Commit successful but push failed: " + push.cause()}; };
  if (push.start_error) return push_failed();
  // The push of a branch refused because it has no upstream yet (a branch
  // pushed for the first time) is made again with the upstream set on
  // origin. Whether that is so is asked of git in its plain answers, never
  // read from its message, which speaks the user's language.
  auto [branch, name] = ask_in_folder(outside, git::current_branch_fact(), folder);
  if (!name) return {true, "Commit successful but couldn't determine branch: " + branch.cause()};
  if (name->empty()) return push_failed();  // a detached HEAD
  auto [merge_run, merge] = ask_in_folder(outside, git::upstream_merge_fact(*name), folder);
  if (merge || merge_run.start_error || merge_run.outcome.exit_code != 1) return push_failed();
  auto [remotes_run, remotes] = ask_in_folder(outside, git::remote_names_fact(), folder);
  if (!remotes || std::find(remotes->begin(), remotes->end(), "origin") == remotes->end()) return push_failed();
  if (auto upstream = run(outside, {"push", "--set-upstream", "origin", *name}, folder); !upstream.ok())
    return {true, "Commit successful but upstream push failed: " + upstream.cause()};
  return {true, std::nullopt};
}

}  // namespace halvo::release
