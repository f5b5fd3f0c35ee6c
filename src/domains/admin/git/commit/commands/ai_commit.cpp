/*
 * Stages the listed files, collects their staged diffs as one text, has the AI analysis turn that
 * into a message and commits with it. The order matters: the diff is read from the index, so
 * staging must come first, and the message must exist before git commit runs. Failures before the
 * commit end the call with an error, while a commit that git itself refuses comes back as a record
 * with success false.
 */
#include "domains/admin/git/commit/commands/ai_commit.h"

#include <chrono>

#include "domains/admin/git/release/services/git_diff_service.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/release/services/listed_staging.h"
#include "domains/admin/git/release/services/path_diffs.h"
#include "domains/admin/git/shared/git_output.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::commit {

Result<std::string> staged_diff_text(const std::vector<std::string>& files, const git::SharedGitConfig& root) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(git::path_from_shown(file));
  // The loop below pairs diffs[i] with files[i], so the result must keep the order and length of
  // names; an entry without a diff is left out of the text.
  HALVO_ASSIGN_OR_RETURN(auto diffs, release::path_diffs(root, {"--cached"}, names));
  std::string text;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (diffs[i]) text += "=== " + files[i] + "\n" + git::decode_lossy(*diffs[i]) + "\n";
  return text;
}

Result<release::GitOperationResult> create_commit_with_ai(const std::vector<std::string>& files,
                                                          const AiServiceConfig& ai, const Outside& outside) {
  const auto start = outside.time().monotonic();
  HALVO_ASSIGN_OR_RETURN(const auto found, release::top_from_working_folder(git::git_config(outside)));
  auto root = git::git_in_folder(outside, found.string());
  // With an empty list nothing is staged here, and the commit takes what the index already holds.
  if (!files.empty()) {
    auto staged = release::stage_listed_paths(root, files);
    // An error without a run has only its own text to pass on; one with a run means git answered
    // with a failure, reported by the fixed text below.
    if (!staged && !staged.error().run) return fail(staged.error().error);
    if (!staged) return fail("Failed to add files to staging");
  }
  HALVO_ASSIGN_OR_RETURN(auto diff, staged_diff_text(files, root));
  HALVO_ASSIGN_OR_RETURN(auto analysis, request_ai_commit_analysis(files, diff, ai, outside));
  const std::string message = format_ai_commit_message(analysis, ai);
  auto committed = git::run_git(root, {"commit", "-m", message}, {.check_arguments = true, .trimmed = false});
  if (!committed && !committed.error().run) return fail(committed.error().error);
  release::GitOperationResult r;
  r.success = committed.has_value();
  r.output = committed ? *committed : release::out_text(*committed.error().run);
  if (!r.success) r.error = text::quoted_start(release::err_text(*committed.error().run));
  // Put together for the record only; git got the message as a single argument, so quotes in it
  // needed no escaping above.
  r.command = "git commit -m \"" + message + "\"";
  // The time spans staging and the AI request as well as the commit.
  r.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(outside.time().monotonic() - start).count());
  return r;
}

}  // namespace halvo::commit
