/*
 * Runs git to stage, commit, tag and push, and times each operation from its first line. The
 * methods share one pattern: check the names, build the argument list, run git, then separate "git
 * did not start" from "git ran and refused". The first becomes an error of the call; the second
 * goes through operation_result into a record with success false. Staging is the exception, since
 * a refusal there ends commit_changes with an error before any commit is tried.
 */
#include "domains/admin/git/release/services/git_actions.h"

#include <chrono>
#include <filesystem>
#include <utility>

#include "domains/admin/git/release/services/git_diff_service.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/release/services/listed_staging.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/ref_names.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/time/clock.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

// When an operation started, on the room's clock.
struct Started {
  // Held by reference, so the clock has to outlive this value. It must also stay declared before
  // `at`, whose initialiser reads it.
  const time::Clock& clock;
  std::chrono::steady_clock::time_point at = clock.monotonic();
};

std::uint64_t elapsed_ms(const Started& start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(start.clock.monotonic() - start.at).count());
}

// A run that git ran: what it wrote, and for one that failed, why.
GitOperationResult operation_result(const git::GitAnswer<std::string>& ran, std::string command,
                                    const Started& start) {
  // Needs a run that git really started: on failure `run` is dereferenced unchecked. The callers
  // return early when it is missing.
  GitOperationResult r{ran.has_value(), ran ? git::decode_lossy(*ran) : out_text(*ran.error().run), std::nullopt,
                       std::move(command), 0};
  if (!r.success) {
    const auto& o = *ran.error().run;
    auto error = text::quoted_start(err_text(o));
    // The line break is added only when git wrote something before it was stopped, so the text
    // never starts with an empty line.
    if (o.timed_out) error += (error.empty() ? "" : "\n") + std::string("git did not finish in time and was stopped");
    r.error = std::move(error);
  }
  r.duration_ms = elapsed_ms(start);
  return r;
}

// A name refused before git runs: the operation failed, nothing was changed.
GitOperationResult refused(std::string why, std::string command, const Started& start) {
  return GitOperationResult{false, "", std::move(why), std::move(command), elapsed_ms(start)};
}

}  // namespace

Result<GitOperationResult> commit_changes(const Outside& outside, const std::string& message, const std::vector<std::string>& files,
                                          StageWhenEmpty when_empty) {
  const Started start{outside.time()};
  HALVO_ASSIGN_OR_RETURN(auto folder, project_folder());
  auto repository = git::git_in_folder(outside, folder.string());
  if (files.empty()) {
    // Runs in the project folder, and "." limits the staging to that folder and below. "-u" leaves
    // untracked files out.
    auto staged = git::run_git(repository, {"add", when_empty == StageWhenEmpty::tracked ? "-u" : "."}, git::kAsWritten);
    if (!staged && !staged.error().run) return fail(staged.error().error);
    if (!staged) return fail("Failed to add all changes to staging: " + text::quoted_start(err_text(*staged.error().run)));
  } else {
    // The listings' names are paths from the top folder of the repository
    // around the working folder, where they were listed.
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) return fail(ec.message());
    auto top = find_git_dir(git::git_config(outside), cwd);
    if (!top) return fail("Failed to add files to staging: " + text::quoted_start(top.error().text()));
    // From here on `repository` is the top folder, so the paths resolve as they were listed. The
    // commit below then runs from there as well.
    repository = git::git_in_folder(outside, top->string());
    auto staged = stage_listed_paths(repository, files);
    if (!staged && !staged.error().run) return fail(staged.error().error);
    if (!staged)
      return fail("Failed to add files to staging: " +
                  text::quoted_start(staging_refusal_text(staged.error().run->err, files)));
  }
  // No paths are passed, so git commits the whole index, including changes that were staged before
  // this call.
  auto committed = git::run_git(repository, {"commit", "-m", message}, git::kAsWritten);
  if (!committed && !committed.error().run) return fail(committed.error().error);
  // With nothing to commit, git exits with a non-zero code; the caller then gets a result with
  // success false and git's text, not an error.
  return operation_result(committed, "git commit -m \"" + message + "\"", start);
}

Result<GitOperationResult> tag_commit(const Outside& outside, const std::string& name, const std::optional<std::string>& message,
                                      const std::optional<std::string>& commit_hash) {
  const Started start{outside.time()};
  std::string command = "git tag " + name;
  if (auto valid = git::check_ref_name(name, "tag"); !valid) return refused(valid.error().text(), command, start);
  // A commit given as "-d" is answered with "Invalid commit: -d" and no tag is made.
  if (commit_hash && commit_hash->starts_with("-"))
    return refused("Invalid commit: " + *commit_hash, command, start);
  std::vector<std::string> args{"tag"};
  // "-m" makes git create an annotated tag that carries the message.
  if (message) args.insert(args.end(), {"-m", *message});
  // "--" ends the options, so what follows is read as names. Without a commit after the name, git
  // tags HEAD.
  args.insert(args.end(), {"--", name});
  if (commit_hash) args.push_back(*commit_hash);
  auto tagged = git::run_git(git::git_config(outside), args, git::kAsWritten);
  if (!tagged && !tagged.error().run) return fail(tagged.error().error);
  return operation_result(tagged, std::move(command), start);
}

Result<GitOperationResult> push_branch(const Outside& outside, const std::optional<std::string>& branch, bool tags) {
  const Started start{outside.time()};
  // Only a given branch is checked. When none is given, no refspec is passed and git's own push
  // settings decide what goes to origin.
  if (branch)
    if (auto valid = git::check_ref_name(*branch, "branch"); !valid) return refused(valid.error().text(), "git push", start);
  std::vector<std::string> args{"push"};
  if (tags) args.push_back("--tags");
  args.insert(args.end(), {"--", "origin"});
  if (branch) args.push_back(*branch);
  auto pushed = git::run_git(git::git_config(outside), args, git::kAsWritten);
  if (!pushed && !pushed.error().run) return fail(pushed.error().error);
  // The record names the bare "git push", whichever tags or branch were passed.
  return operation_result(pushed, "git push", start);
}

}  // namespace halvo::release
