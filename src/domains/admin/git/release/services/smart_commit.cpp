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

// The cause after a step's prefix: why git did not start, or what it wrote
// to standard error (untrimmed). Where that is blank, what git wrote on
// standard output ("nothing to commit" goes there), and where git said
// nothing at all, how it ended: a refusal always says why.
std::string cause(const process::Outcome& outcome) {
  std::string said = err_text(outcome);
  if (text::is_blank(said)) {
    said = process::tool_said(outcome);
    if (said.empty() && !outcome.timed_out) said = outcome.describe();
  }
  said = text::quoted_start(said);
  if (outcome.timed_out) said += (said.empty() ? "" : "\n") + std::string("git did not finish in time and was stopped");
  return said;
}

std::string cause(const git::GitRefusal& refusal) { return refusal.run ? cause(*refusal.run) : refusal.text(); }

// The text of a failed step: `start` when git did not start, else `exit`,
// each followed by the cause.
std::string step_text(const git::GitRefusal& r, std::string_view start, std::string_view exit) {
  return std::string(r.run ? exit : start) + cause(r);
}

}  // namespace

Result<std::string> smart_commit_folder(const Outside& outside) {
  if (auto configured = outside.setting().get("GIT_REPOSITORY_PATH"); configured && text::is_valid_utf8(*configured))
    return *configured;
  auto top = git::ask_git(git::git_config(outside), git::top_folder_fact());
  if (!top && !top.error().run) return fail("Failed to verify git repository: " + top.error().text());
  if (!top) return fail("Not a git repository: " + cause(top.error()));
  return text::from_utf8_lossy(top->string());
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
  // Every run in the repository folder (an empty one is the current directory).
  const auto repo = git::git_in_folder(outside, folder);
  if (auto dir = git::ask_git(repo, git::git_dir_fact()); !dir) {
    if (!dir.error().run) return {false, "Failed to verify git repository: " + dir.error().text()};
    return {false, "Not a git repository: " + text::quoted_start(folder)};
  }
  if (auto_stage)
    if (auto add = git::run_git(repo, {"add", "-A"}, git::kAsWritten); !add)
      return {false, step_text(add.error(), "Failed to execute git add: ", "Failed to stage files: ")};
  if (auto commit = git::run_git(repo, smart_commit_arguments(message), git::kAsWritten); !commit)
    return {false, step_text(commit.error(), "Failed to execute git commit: ", "Failed to create commit: ")};

  auto push = git::run_git(repo, {"push"}, git::kAsWritten);
  if (push) return {true, std::nullopt};
  const auto push_failed = [&] {
    return SmartCommitOutcome{true, "Commit successful but push failed: " + cause(push.error())};
  };
  if (!push.error().run) return push_failed();
  // The push of a branch refused because it has no upstream yet (a branch
  // pushed for the first time) is made again with the upstream set on
  // origin. Whether that is so is asked of git in its plain answers, never
  // read from its message, which speaks the user's language.
  auto name = git::ask_git(repo, git::current_branch_fact());
  if (!name) return {true, "Commit successful but couldn't determine branch: " + cause(name.error())};
  if (name->empty()) return push_failed();  // a detached HEAD
  auto merge = git::ask_git(repo, git::upstream_merge_fact(*name));
  if (merge || !merge.error().run || merge.error().run->exit_code != 1) return push_failed();
  auto remotes = git::ask_git(repo, git::remote_names_fact());
  if (!remotes || std::find(remotes->begin(), remotes->end(), "origin") == remotes->end()) return push_failed();
  if (auto upstream = git::run_git(repo, {"push", "--set-upstream", "origin", *name}, git::kAsWritten); !upstream)
    return {true, "Commit successful but upstream push failed: " + cause(upstream.error())};
  return {true, std::nullopt};
}

}  // namespace halvo::release
