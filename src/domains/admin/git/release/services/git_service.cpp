/*
 * Asks git about the repository and turns its answers into records, keeping nothing between calls.
 * Commit history goes from read_commit_log through read_history to commits_from_fields;
 * get_repository_status uses the same field format but runs its own one-commit log. An error
 * without a `run` means there is no git run to judge, and where a function checks for that it
 * passes the error's text on. An error with a `run` means git ran and did not succeed, which is
 * read case by case as a failure or as nothing found.
 */
#include "domains/admin/git/release/services/git_service.h"

#include <fmt/format.h>

#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_process.h"
#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/repository_status.h"
#include "domains/admin/git/shared/ref_names.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/text/text.h"
#include "support/time/format.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

// The length is checked first, so a shortened hash such as "a1b2c3d" or a 64-digit SHA-256 one is
// refused.
bool is_full_hash(std::string_view s) {
  if (s.size() != 40) return false;
  for (char c : s)
    if (text::hex_digit_value(c) < 0) return false;
  return true;
}

}  // namespace

// Takes the fields in fours, in the order of kCommitFieldsFormat; a change to that format must be
// matched here. The loop reads up to fields[i + 3] without a check, so it relies on
// git::nul_records giving whole groups of four. Subject and author are decoded because they can
// hold bytes that are not UTF-8.
std::vector<CommitInfo> commits_from_fields(std::string_view out) {
  std::vector<CommitInfo> commits;
  const auto fields = git::nul_records(out, 4);
  for (std::size_t i = 0; i < fields.size(); i += 4)
    commits.push_back(CommitInfo{std::string(fields[i]), git::decode_lossy(fields[i + 1]),
                                 git::decode_lossy(fields[i + 2]), std::string(fields[i + 3]), {}});
  return commits;
}

// The plain name wins over the one with "v": "1.2.0" tries refs/tags/1.2.0, then refs/tags/v1.2.0.
// The full reference keeps a branch of the same name from being taken for the tag.
std::optional<std::string> version_tag_ref(const Outside& outside, const std::string& version) {
  for (const std::string& name : {version, "v" + version}) {
    if (!git::is_valid_ref_name(name)) continue;
    const std::string ref = "refs/tags/" + name;
    // "^{commit}" follows an annotated tag to its commit, so a tag on a tree or a blob does not
    // count. A git that fails for another reason reads as no tag too.
    if (git::ask_git(git::git_config(outside), git::verified_revision_fact(ref + "^{commit}"))) return ref;
  }
  return std::nullopt;
}

std::string out_text(const process::Outcome& o) { return git::decode_lossy(o.out); }
std::string err_text(const process::Outcome& o) { return git::decode_lossy(o.err); }

// False also covers a git that could not be run, so it does not prove that the folder holds no
// repository.
bool git_dir_present(const Outside& outside, const std::string& folder) {
  return git::ask_git(git::git_in_folder(outside, folder), git::git_dir_fact()).has_value();
}

Result<std::string> get_current_branch_name(const Outside& outside, const std::string& folder) {
  auto branch = git::ask_git(git::git_in_folder(outside, folder), git::current_branch_fact());
  // This test must come before the next one, which would otherwise hide the runner's own text
  // behind the fixed message.
  if (!branch && !branch.error().run) return fail(branch.error().error);
  if (!branch) return fail("Failed to get current branch");
  return std::move(*branch);
}

// The division is done in floating point so that part of a second survives: a limit whose count is
// 2500 is told as 2.5 s, not 2.
std::string failed_run_text(const git::SharedGitConfig& git, const std::vector<std::string>& args,
                            const process::Outcome& run) {
  if (run.timed_out)
    return fmt::format("Git command '{}' failed: timed out after {} s", git::git_command_text(args),
                       json::display_f64(static_cast<double>(git::git_local_time_limit(git.read_settings()).count()) / 1000));
  return err_text(run);
}

Result<std::optional<std::string>> read_history(const Outside& outside, const std::vector<std::string>& args) {
  // A refused argument is the answer before anything runs, as for every run.
  if (auto allowed = git::check_git_arguments(args); !allowed) return fail(allowed.error());
  const auto git = git::git_config(outside);
  // Asked before the log because the state decides what a failing log means: on an unborn branch
  // the failure is an empty history, elsewhere it is an error.
  HALVO_ASSIGN_OR_RETURN(auto before, git::history_state(git));
  // git finds no repository here: no history to read, and a log would fail.
  if (before == git::HistoryState::absent) return std::optional<std::string>{};
  auto log = git::run_git(git, args, git::kAsWritten);
  if (log) return std::optional<std::string>(std::move(*log));
  if (!log.error().run) return fail(log.error().error);
  // A branch without commits yet has no history to read.
  if (before == git::HistoryState::unborn && !log.error().timed_out()) return std::optional<std::string>{};
  return fail(failed_run_text(git, args, *log.error().run));
}

// The filters add up. A limit of 5 with a range from refs/tags/v1.2.0 gives "-n 5
// refs/tags/v1.2.0..HEAD --". The closing "--" makes git read the range as revisions, never as a
// file name.
Result<std::vector<CommitInfo>> read_commit_log(const Outside& outside, std::optional<std::uint64_t> limit,
                                                std::optional<std::string> since,
                                                const std::optional<CommitRange>& range) {
  std::vector<std::string> args{"log", "--pretty=tformat:" + std::string(kCommitFieldsFormat), "--date=short"};
  if (limit) args.insert(args.end(), {"-n", std::to_string(*limit)});
  if (since) args.insert(args.end(), {"--since", *since});
  if (range) args.insert(args.end(), {range->from + ".." + range->to, "--"});
  HALVO_ASSIGN_OR_RETURN(auto out, read_history(outside, args));
  if (!out) return std::vector<CommitInfo>{};
  return commits_from_fields(*out);
}

// The root and the branch must be known, or the call fails. The listing, the counts and the last
// commit may each be refused by git and are then left empty or at their defaults, so a new
// repository without commits still has a status.
Result<GitStatus> get_repository_status(const Outside& outside) {
  const auto git = git::git_config(outside);
  HALVO_ASSIGN_OR_RETURN(auto root, git::find_git_root(git));
  const std::string folder = root.string();
  if (!git_dir_present(outside, folder)) return fail("Not a git repository: " + folder);
  HALVO_ASSIGN_OR_RETURN(auto branch, get_current_branch_name(outside, folder));

  // A listing git refuses lists nothing.
  auto lines = git::ask_git(git::git_in_folder(outside, folder), git::status_lines_fact());
  if (!lines && !lines.error().run) return fail(lines.error().error);

  // A failing git (no such branch on origin) and fewer than two pieces count
  // nothing; a piece that is no count reads 0 alone.
  auto counts = git::ask_git(git, git::ahead_behind_fact(branch));
  if (!counts && !counts.error().run) return fail(counts.error().error);
  git::AheadBehind ahead_behind;
  if (counts && counts->pieces.size() >= 2) {
    ahead_behind.behind = counts->behind().value_or(0);
    ahead_behind.ahead = counts->ahead().value_or(0);
  }

  std::optional<CommitInfo> last_commit;
  auto last =
      git::run_git(git, {"log", "-1", "--pretty=tformat:" + std::string(kCommitFieldsFormat), "--date=short"},
                   git::kAsWritten);
  if (!last && !last.error().run) return fail(last.error().error);
  // A log that git refuses, as on a branch without commits, leaves last_commit unset and the call
  // goes on.
  if (last) {
    auto commits = commits_from_fields(*last);
    if (!commits.empty()) last_commit = std::move(commits.front());
  }
  if (last_commit) {
    // The names git listed, also from a run that failed.
    auto files = git::run_git(git, {"show", "--name-only", "--pretty=format:", last_commit->hash},
                              {.check_arguments = true, .trimmed = false});
    if (!files && !files.error().run) return fail(files.error().error);
    const auto names = files ? std::move(*files) : out_text(*files.error().run);
    for (auto line : text::lines(names))
      if (!line.empty()) last_commit->files_changed.emplace_back(line);
  }
  return git::build_repository_status(std::move(branch), lines ? std::move(*lines) : git::StatusLines{},
                                      ahead_behind, std::move(last_commit));
}

// The ending is tested on the text of the whole path: "/work/app/src-vessa" gives "/work/app", and
// "/work/app" is returned as it is.
Result<fs::path> project_folder() {
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return fail(ec.message());
  if (!text::from_utf8_lossy(cwd.string()).ends_with("src-vessa")) return cwd;
  auto parent = cwd.parent_path();
  if (parent.empty() || parent == cwd) return fail("Cannot get parent directory");
  return parent;
}

// Each failure on the way, from an unreadable working folder to an answer that is not a full hash,
// gives none, so the caller cannot tell them apart.
std::optional<std::string> get_head_commit_hash(const Outside& outside) {
  auto folder = project_folder();
  if (!folder) return std::nullopt;
  auto head = git::ask_git(git::git_in_folder(outside, folder->string()), git::head_commit_fact());
  if (!head || !is_full_hash(*head)) return std::nullopt;
  return std::move(*head);
}

// The hash must fill its line: "commit " followed by 40 digits is passed over.
std::optional<std::string> find_full_commit_hash(std::string_view text) {
  for (auto line : text::lines(text))
    if (is_full_hash(line)) return std::string(line);
  return std::nullopt;
}

// Near midnight this can differ from the local date.
std::string today_string(const time::Clock& clock) { return time::format_date(time::today_utc(clock)); }

}  // namespace halvo::release
