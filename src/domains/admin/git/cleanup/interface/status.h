#pragma once
// Reading `git status --porcelain` and dividing untracked paths into the
// acceptable ones and the problems.
#include <string>
#include <string_view>
#include <vector>

namespace halvo::cleanup {

struct PorcelainStatus {
  std::vector<std::string> modified;
  std::vector<std::string> added;
  std::vector<std::string> deleted;
  std::vector<std::string> untracked;
};

// Lines of fewer than three characters and blank lines are skipped; the first
// two characters are the status letters and the path is the rest from the
// fourth character on, unchanged. A line lands in every list whose letter it
// carries (M modified, A added, D deleted, "??" untracked); other letters
// (renames, conflicts) land nowhere.
PorcelainStatus parse_porcelain_status(std::string_view output);

struct UntrackedSplit {
  std::vector<std::string> problematic;
  std::vector<std::string> allowed;
};

// A path is allowed when some pattern matches it. A pattern without `*`
// matches the path itself or a last part of it after a "/" ("web/.env" for
// ".env"). A pattern with `*` is a glob over the whole path or a last part of
// it after a "/" (`*.log` allows logs/app.log, not catalog.txt); a pattern
// that is no valid glob allows nothing. Both lists keep the input order.
UntrackedSplit split_untracked_files(const std::vector<std::string>& untracked,
                                     const std::vector<std::string>& patterns);

// The built-in allowed patterns: .env, .env.local, .env.development.local,
// .env.test.local, .env.production.local, .DS_Store, Thumbs.db, *.log, *.tmp,
// *.temp, .vscode/settings.json.
std::vector<std::string> allowed_untracked_patterns();

}  // namespace halvo::cleanup
