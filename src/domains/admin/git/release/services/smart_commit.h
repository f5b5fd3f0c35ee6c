#pragma once
// Commit the developed project's pending changes in one call: check the
// repository, stage everything when asked, commit the message (subject and
// body split at the first blank line), and push, giving a branch without an
// upstream one on "origin". No dry run, no log lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// The folder every git run of the call runs in: GIT_REPOSITORY_PATH when set
// (unchanged), else the top folder of the working tree git finds from the
// current directory, as text. Where git names none, the failure is the
// text of the call: "Failed to verify git repository: " and the runner's
// text when git did not start, else "Not a git repository: " and what git
// said.
Result<std::string> smart_commit_folder(const Outside& outside);

// "commit", "-m", SUBJECT[, "-m", BODY]: split at the first "\n\n", both
// parts trimmed; without a blank line the whole message trimmed.
std::vector<std::string> smart_commit_arguments(std::string_view message);

// `success`: the commit was made; `error`: the text of the step that ended
// the call (after a commit, "Commit successful but ..."), none when all went
// through.
struct SmartCommitOutcome {
  bool success = false;
  std::optional<std::string> error;
};
SmartCommitOutcome create_smart_commit(const Outside& outside, std::string_view message, bool auto_stage);

}  // namespace halvo::release
