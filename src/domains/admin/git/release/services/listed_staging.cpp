#include "domains/admin/git/release/services/listed_staging.h"

#include <map>
#include <set>
#include <utility>

#include "domains/admin/git/release/services/git_diff_service.h"
#include "domains/admin/git/shared/git_output.h"
#include "support/text/text.h"

namespace halvo::release {

namespace {

// The records of one side; none where git refuses to list them (the
// `git add` after it then says why).
git::GitAnswer<std::vector<NameStatus>> side_names(const git::SharedGitConfig& top, bool staged) {
  std::vector<std::string> args{"diff"};
  if (staged) args.push_back("--cached");
  args.insert(args.end(), {"--name-status", "-z"});
  auto listed = git::run_git(top, args, git::kAsWritten);
  if (!listed && !listed.error().run) return std::unexpected(std::move(listed.error()));
  if (!listed) return std::vector<NameStatus>{};
  return read_name_status_z(*listed);
}

}  // namespace

git::GitAnswer<std::string> stage_listed_paths(const git::SharedGitConfig& top, const std::vector<std::string>& shown) {
  auto staged_side = side_names(top, true);
  if (!staged_side) return std::unexpected(std::move(staged_side.error()));
  auto unstaged_side = side_names(top, false);
  if (!unstaged_side) return std::unexpected(std::move(unstaged_side.error()));
  const auto& staged = *staged_side;
  const auto& unstaged = *unstaged_side;
  // Names the index no longer has: staged deletions and the old side of a
  // staged rename.
  std::set<std::string> gone;
  for (const auto& r : staged) {
    if (r.status.starts_with('D')) gone.insert(r.path);
    if (r.status.starts_with('R') && r.from) gone.insert(*r.from);
  }
  // The old side of each rename the working tree shows (a new file added
  // with --intent-to-add), by its new name.
  std::map<std::string, std::string> renamed_from;
  for (const auto& r : unstaged)
    if (r.status.starts_with('R') && r.from) renamed_from.emplace(r.path, *r.from);

  std::vector<std::string> add;
  std::set<std::string> taken;
  auto take = [&](const std::string& name) {
    if (!gone.count(name) && taken.insert(name).second) add.push_back(name);
  };
  for (const auto& s : shown) {
    const auto name = git::path_from_shown(s);
    take(name);
    if (auto it = renamed_from.find(name); it != renamed_from.end()) take(it->second);
  }
  if (add.empty()) return std::string();
  std::string input;
  for (const auto& name : add) input += name + '\0';
  return git::run_git(top, {"--literal-pathspecs", "add", "--pathspec-from-file=-", "--pathspec-file-nul"},
                      {.check_arguments = true, .trimmed = false, .decoded = false, .input = std::move(input)});
}

std::string staging_refusal_text(std::string_view err, const std::vector<std::string>& shown) {
  std::string said(err);
  for (const auto& s : shown) {
    const auto name = git::path_from_shown(s);
    if (name == s) continue;
    const std::string quoted = "'" + name + "'";
    for (auto at = said.find(quoted); at != std::string::npos; at = said.find(quoted, at + s.size() + 2))
      said.replace(at, quoted.size(), "'" + s + "'");
  }
  return text::from_utf8_lossy(said);
}

}  // namespace halvo::release
