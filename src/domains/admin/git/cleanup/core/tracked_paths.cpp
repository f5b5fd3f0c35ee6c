/*
 * Finds the tracked files under each clean-up pattern with as few git runs as it can. One joint
 * listing is split into entries, and each plain pattern is matched against them here; the other
 * patterns, or all of them when there is no usable joint listing, go to git one by one. The
 * matcher therefore has to agree with git's own pathspec rules, and is_plain_pathspec must turn
 * away whatever it does not cover.
 */
#include "domains/admin/git/cleanup/core/tracked_paths.h"

#include <optional>

#include "domains/admin/git/shared/git_output.h"
#include "platform/env/settings.h"
#include "support/text/text.h"

namespace halvo::cleanup {
namespace {

// The entries of a `git ls-files -z` listing as git wrote them, blank ones
// left out; none when git failed.
std::vector<std::string_view> listed_entries(const git::GitAnswer<std::string>& listed) {
  // The entries are views into the listing's text, so the answer passed in must outlive them.
  std::vector<std::string_view> entries;
  if (!listed) return entries;
  for (auto entry : git::nul_listing(*listed))
    if (!text::is_blank(entry)) entries.push_back(entry);
  return entries;
}

// `*` any run of characters, `/` included; `?` any one character.
bool wild_matches(std::string_view pattern, std::string_view text) {
  // star is the last `*` seen and resume the end of the text it has taken so far. On a mismatch
  // that `*` takes one more character and matching restarts after it: with "*.log" and "a.b.log"
  // it grows until it covers "a.b".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The settings of git's environment that change how it reads every pathspec.
bool pathspec_settings_present(const env::Settings& settings) {
  for (const char* name : {"GIT_LITERAL_PATHSPECS", "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS", "GIT_ICASE_PATHSPECS"})
    if (settings.get_non_empty(name)) return true;
  return false;
}

}  // namespace

bool is_plain_pathspec(std::string_view pattern) {
  if (pattern.empty() || pattern.front() == ':' || pattern.front() == '/') return false;
  // wild_matches knows neither bracket sets nor backslash escapes, so such patterns are left to
  // git.
  if (pattern.find_first_of("[\\") != std::string_view::npos) return false;
  std::string_view rest = pattern;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const auto segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);  // a pattern ending in "/" ends here
  }
  return true;
}

// Expects a plain, hence non-empty, pattern, as back() needs one. "build" matches "build" and
// "build/a.o" but not "builder".
bool plain_pathspec_matches(std::string_view pattern, std::string_view path) {
  if (path.starts_with(pattern) &&
      (path.size() == pattern.size() || pattern.back() == '/' || path[pattern.size()] == '/'))
    return true;
  const auto wild = pattern.find_first_of("*?");
  if (wild == std::string_view::npos) return false;
  if (!path.starts_with(pattern.substr(0, wild))) return false;
  return wild_matches(pattern.substr(wild), path.substr(wild));
}

std::vector<std::string> tracked_paths_of(const std::string& pattern, const git::SharedGitConfig& git) {
  const auto listed = git::run_git(git, {"ls-files", "-z", "--", pattern}, git::kAsWritten);
  std::vector<std::string> paths;
  for (auto entry : listed_entries(listed)) paths.push_back(git::shown_path(entry));
  return paths;
}

std::vector<std::vector<std::string>> tracked_paths_by_pattern(const std::vector<std::string>& patterns,
                                                               const git::SharedGitConfig& git,
                                                               const env::Settings& settings) {
  std::vector<std::vector<std::string>> found(patterns.size());
  std::optional<git::GitAnswer<std::string>> listed;
  // Without any pattern, `git ls-files` would list the whole index.
  if (!patterns.empty() && !pathspec_settings_present(settings)) {
    std::vector<std::string> args{"ls-files", "-z", "--"};
    args.insert(args.end(), patterns.begin(), patterns.end());
    listed = git::run_git(git, args, git::kAsWritten);
  }
  // The first test asks whether the joint run was made, the second whether it succeeded.
  const bool joint = listed && *listed;
  const auto entries = joint ? listed_entries(*listed) : std::vector<std::string_view>{};
  // A name is converted on its first match and reused when further patterns match it.
  std::vector<std::optional<std::string>> decoded(entries.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!joint || !is_plain_pathspec(patterns[i])) {
      found[i] = tracked_paths_of(patterns[i], git);
      continue;
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
      // Matching uses the entry as git wrote it; the shown form is for the result only.
      if (!plain_pathspec_matches(patterns[i], entries[e])) continue;
      if (!decoded[e]) decoded[e] = git::shown_path(entries[e]);
      found[i].push_back(*decoded[e]);
    }
  }
  return found;
}

}  // namespace halvo::cleanup
