/*
 * Turns git's short status text into lists of paths, then sorts the untracked ones by a set of
 * allowed patterns. The caller passes the parser's `untracked` list to the split, whose
 * problematic half decides whether the directory counts as clean. Nothing is kept between calls.
 */
#include "domains/admin/git/cleanup/interface/status.h"

#include <optional>

#include "support/glob.h"
#include "support/text/text.h"

namespace halvo::cleanup {

PorcelainStatus parse_porcelain_status(std::string_view output) {
  PorcelainStatus status;
  for (auto line : text::lines(output)) {
    // The length test keeps `line[1]` and `substr(3)` within the line.
    if (line.size() < 3 || text::is_blank(line)) continue;
    const char x = line[0];
    const char y = line[1];
    std::string path(line.substr(3));
    // Separate tests, not a chain: "AM a.cpp" goes into two lists, while "MM a.cpp" is added to
    // `modified` once.
    if (x == 'M' || y == 'M') status.modified.push_back(path);
    if (x == 'A' || y == 'A') status.added.push_back(path);
    if (x == 'D' || y == 'D') status.deleted.push_back(path);
    if (x == '?' && y == '?') status.untracked.push_back(path);
  }
  return status;
}

namespace {

// One allowed pattern, ready to test paths against.
class AllowedPattern {
 public:
  explicit AllowedPattern(std::string pattern) : literal_(std::move(pattern)) {
    if (literal_.find('*') == std::string::npos) return;
    auto set = glob::GlobSet::build({literal_, "**/" + literal_});
    if (set) glob_ = std::move(*set);
    // Set even when the glob could not be built, so `matches` answers false instead of comparing
    // the pattern as plain text.
    is_glob_ = true;
  }

  bool matches(std::string_view path) const {
    if (is_glob_) return glob_ && glob_->is_match(path);
    // For ".env", "web/.env" passes because the character at 8 - 4 - 1 = 3 is "/"; "my.env" has
    // "y" there and fails. The size test comes first so that the index cannot wrap below zero.
    return path == literal_ || (path.size() > literal_.size() && path.ends_with(literal_) &&
                                path[path.size() - literal_.size() - 1] == '/');
  }

 private:
  std::string literal_;
  bool is_glob_ = false;
  std::optional<glob::GlobSet> glob_;
};

}  // namespace

UntrackedSplit split_untracked_files(const std::vector<std::string>& untracked,
                                     const std::vector<std::string>& patterns) {
  // Built once up front, so globs are not compiled again for each path.
  std::vector<AllowedPattern> compiled;
  compiled.reserve(patterns.size());
  for (const auto& p : patterns) compiled.emplace_back(p);
  UntrackedSplit split;
  for (const auto& path : untracked) {
    // Stays false when there are no patterns, which makes the path problematic.
    bool allowed = false;
    for (const auto& p : compiled)
      if ((allowed = p.matches(path))) break;
    (allowed ? split.allowed : split.problematic).push_back(path);
  }
  return split;
}

std::vector<std::string> allowed_untracked_patterns() {
  return {".env", ".env.local", ".env.development.local", ".env.test.local", ".env.production.local", ".DS_Store",
          "Thumbs.db", "*.log", "*.tmp", "*.temp", ".vscode/settings.json"};
}

}  // namespace halvo::cleanup
