/*
 * Answers questions about a repository by running git several times and gathering the outputs into
 * records. A step the record cannot do without ends the query with its error, while the origin
 * address and, in the full status, the last commit may be missing. comprehensive_status builds on
 * ahead_behind_counts and last_commit_info, so a change to either reaches it. The runs are
 * separate processes, so a repository that changes between them can give values from different
 * moments.
 */
#include "domains/admin/git/shared/git_operations.h"

#include "domains/admin/git/shared/git_time.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::git {

bool is_git_repository_at(const SharedGitConfig& config) { return ask_git(config, git_dir_fact()).has_value(); }

Result<std::uint64_t> parse_count(std::string_view text, std::uint64_t max) {
  if (text.empty()) return fail("cannot parse integer from empty string");
  // A lone "+" is left in place and then fails as an invalid digit.
  if (text.front() == '+' && text.size() > 1) text.remove_prefix(1);
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying. With max 255 and value 25, digit 5 passes (250 / 10 is 25) and
    // digit 6 fails (249 / 10 is 24).
    if (value > (max - digit) / 10) return fail("number too large to fit in target type");
    value = value * 10 + digit;
  }
  return value;
}

GitResult<std::pair<std::uint64_t, std::uint64_t>> ahead_behind_counts(const SharedGitConfig& config) {
  // The branch name has to be known first, since the comparison is built from it.
  HALVO_ASSIGN_OR_RETURN(auto branch, ask_git(config, current_branch_fact()));
  HALVO_ASSIGN_OR_RETURN(auto counts, ask_git(config, ahead_behind_fact(branch)));
  // Output of another shape counts nothing; a piece that is no count fails.
  if (counts.pieces.size() != 2) return std::pair<std::uint64_t, std::uint64_t>{0, 0};
  // Behind is read first, so its error wins when both pieces are bad; the returned pair still puts
  // ahead first.
  auto behind = counts.behind();
  if (!behind) return std::unexpected(SharedGitError::parse(behind.error().text()));
  auto ahead = counts.ahead();
  if (!ahead) return std::unexpected(SharedGitError::parse(ahead.error().text()));
  return std::pair<std::uint64_t, std::uint64_t>{*ahead, *behind};
}

GitResult<LastCommitInfo> last_commit_info(const SharedGitConfig& config) {
  HALVO_ASSIGN_OR_RETURN(auto hash, ask_git(config, head_commit_fact()));
  LastCommitInfo info;
  info.hash = std::move(hash);
  // Each entry points at a field of `info`, which must stay in place until the loop ends. One run
  // per field means no separator has to be found in names or subjects.
  const std::pair<std::string*, std::vector<std::string>> runs[] = {
      {&info.author, {"log", "-1", "--format=%an"}},
      {&info.email, {"log", "-1", "--format=%ae"}},
      {&info.message, {"log", "-1", "--format=%s"}},
      {&info.date, {"log", "-1", "--format=%ci"}},
  };
  for (const auto& [field, args] : runs) {
    HALVO_ASSIGN_OR_RETURN(auto out, run_git(config, args));
    *field = std::move(out);
  }
  return info;
}

GitResult<RepositoryInfo> repository_info(const SharedGitConfig& config, const time::Clock& clock) {
  // Checked up front so that a folder outside any repository gives this refusal and not the
  // failure of a later question.
  if (!is_git_repository_at(config)) return std::unexpected(SharedGitError::not_a_repository());
  RepositoryInfo info;
  HALVO_ASSIGN_OR_RETURN(auto top, ask_git(config, top_level_fact()));
  info.path = std::move(top);
  HALVO_ASSIGN_OR_RETURN(auto branch, ask_git(config, current_branch_fact()));
  info.current_branch = std::move(branch);
  // A repository without an origin is still described; remote_url just stays empty.
  if (auto url = ask_git(config, origin_url_fact())) info.remote_url = std::move(*url);
  info.last_updated = rfc3339_utc(clock.now(), UtcSuffix::offset);
  info.is_git_repository = true;
  return info;
}

GitResult<GitRepositoryStatus> comprehensive_status(const SharedGitConfig& config) {
  HALVO_ASSIGN_OR_RETURN(auto branch, ask_git(config, current_branch_fact()));
  HALVO_ASSIGN_OR_RETURN(auto lines, ask_git(config, status_lines_fact()));
  HALVO_ASSIGN_OR_RETURN(auto counts, ahead_behind_counts(config));
  std::optional<LastCommitInfo> last;
  // A failure here is dropped, so the status is still answered without a last commit.
  if (auto info = last_commit_info(config)) last = std::move(*info);
  return build_repository_status(std::move(branch), std::move(lines), {counts.first, counts.second},
                                 std::move(last));
}

GitResult<bool> test_remote_url(const SharedGitConfig& config, const std::string& url) {
  if (url.empty() || url.front() == '-') return false;
  auto out = run_git(config, {"ls-remote", "--exit-code", url});
  // Only a timeout is an error; any other failed run falls through and answers false.
  if (!out && out.error().timed_out()) return std::unexpected(out.error());
  return out.has_value();
}

bool validate_repository_path(const SharedGitConfig& room, const std::string& path) {
  if (path.empty()) return false;
  // Works on a copy, so the caller's folder and dry run setting stay as they are.
  SharedGitConfig config = room;
  config.repository_path = path;
  config.dry_run = false;
  auto outcome = start_git(config, git_dir_fact().args);
  // Both must hold: git could be started, and it ended with success.
  return outcome && outcome->success();
}

}  // namespace halvo::git

// Counterparts of the extern record declarations in the header.
HALVO_JSON_RECORD_INSTANCE(halvo::git::LastCommitInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::git::RepositoryInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::git::GitRepositoryStatus);
