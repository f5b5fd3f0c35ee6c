/*
 * Expands a list of roots into the files an analysis should look at. The patterns are compiled
 * before any folder is walked, so a bad one fails the call early. Each root that exists is then
 * walked: folder names taken from the exclude patterns keep the walk out of whole subtrees, and
 * is_candidate_file judges the remaining files by excludes, includes and extension lists, in that
 * order. Pruning is a shortcut for the exclude patterns, so both must be built from the same
 * lists.
 */
#include "domains/admin/code_analysis/modularity/services/directory_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "domains/admin/code_analysis/comment_density/services/directory_service.h"
#include "platform/files/tree_walk.h"
#include "support/glob.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::modularity {

namespace {

namespace fs = std::filesystem;
using comment_density::path_text;

// A text holding NUL would name a shorter path: it names nothing.
bool status_ok(const fs::path& p) {
  if (p.native().find('\0') != std::string::npos) return false;
  struct stat st {};
  // stat follows links, so a link to an existing folder passes and a dangling one does not. A
  // plain file passes as well.
  return ::stat(p.c_str(), &st) == 0;
}

// A relative root found in both places means the project's: the working directory is tried only
// when the project has no such path.
std::optional<fs::path> resolve_root(const std::string& root, const fs::path& project, const fs::path& cwd) {
  fs::path r(root);
  if (r.is_absolute()) return status_ok(r) ? std::optional(r) : std::nullopt;
  for (const fs::path* base : {&project, &cwd}) {
    // Joining "." would leave a trailing "/." in the path, so the base is used as it is.
    fs::path candidate = root == "." ? *base : *base / r;
    if (status_ok(candidate)) return candidate;
  }
  return std::nullopt;
}

// `path` below `base` as "a/b", compared lexically; none when it is not below.
std::optional<std::string> relative_to(const std::string& path, const std::string& base) {
  if (base.empty()) return std::nullopt;
  // The empty text tells the caller that there is no path below the base to match against.
  if (path == base) return std::string{};
  // The closing slash keeps siblings apart: /p/app2/x is not below /p/app.
  auto prefix = base.ends_with('/') ? base : base + "/";
  if (!path.starts_with(prefix)) return std::nullopt;
  return path.substr(prefix.size());
}

// Folder names that a pattern of the form "**/NAME/**" rules out wholly: no
// file below such a folder can be collected, so the walk does not enter it.
std::vector<std::string> pruned_folder_names(const std::vector<std::string>& patterns) {
  std::vector<std::string> names;
  for (const auto& p : patterns) {
    if (!p.starts_with("**/") || !p.ends_with("/**") || p.size() <= 6) continue;
    auto name = p.substr(3, p.size() - 6);
    // Names are later compared as plain text with a single folder name, so one with wildcards or
    // separators is left to the file test.
    if (name.find_first_of("*?[]{}/\\") == std::string::npos) names.push_back(name);
  }
  return names;
}

bool listed(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Excludes come first, so a file matching both kinds is left out. The request's patterns may match
// the relative or the full path, the default excludes only the relative one.
bool is_candidate_file(const std::string& full, const std::string& relative, const glob::GlobSet& include,
                       const glob::GlobSet* user_exclude, const glob::GlobSet& default_exclude,
                       const ModularityConfig& config) {
  if (default_exclude.is_match(relative)) return false;
  if (user_exclude && (user_exclude->is_match(relative) || user_exclude->is_match(full))) return false;
  // An empty include set lets files through to the extension test; it does not mean "nothing".
  if (!include.empty() && !include.is_match(relative) && !include.is_match(full)) return false;
  if (!has_extension(full)) return false;
  auto ext = lowercase_extension(full);
  // An extension on both lists is rejected.
  return listed(config.extensions.relevant, ext) && !listed(config.extensions.excluded, ext);
}

}  // namespace

// Matching one of these is not enough: the extension must also be in the configuration's relevant
// list.
const std::vector<std::string>& default_include_patterns() {
  static const std::vector<std::string> patterns{
      "**/*.rs",   "**/*.ts",    "**/*.tsx",      "**/*.js",   "**/*.jsx",  "**/*.py",   "**/*.go",
      "**/*.java", "**/*.cpp",   "**/*.cs",       "**/*.rb",   "**/*.php",  "**/*.kt",   "**/*.scala",
      "**/*.swift", "**/*.json", "**/*.yaml",     "**/*.yml",  "**/*.xml",  "**/*.html", "**/*.htm",
      "**/*.md",   "**/*.markdown", "**/*.toml",  "**/*.ini",  "**/*.cfg",  "**/*.css",  "**/*.scss",
      "**/*.sass", "**/*.less",  "**/*.postcss",  "**/*.sql",  "**/*.psql", "**/*.sh",   "**/*.bash",
      "**/*.zsh",  "**/*.fish",  "**/*.ps1",      "**/*.vue",  "**/*.svelte", "**/*.astro", "**/*.rsx"};
  return patterns;
}

// The first five have the form pruned_folder_names understands, so those folders are never
// entered; the last two are tested file by file.
const std::vector<std::string>& default_exclude_patterns() {
  static const std::vector<std::string> patterns{"**/node_modules/**", "**/target/**", "**/.git/**",
                                                 "**/dist/**",         "**/build/**",  "**/*.min.*",
                                                 "**/*.bundle.*"};
  return patterns;
}

Result<std::vector<std::string>> collect_modularity_files(const std::vector<std::string>& roots,
                                                          const std::optional<std::vector<std::string>>& include,
                                                          const std::optional<std::vector<std::string>>& exclude,
                                                          const ModularityConfig& config) {
  HALVO_ASSIGN_OR_RETURN(auto include_set, glob::GlobSet::build(include ? *include : default_include_patterns()));
  std::optional<glob::GlobSet> user_exclude;
  if (exclude) {
    HALVO_ASSIGN_OR_RETURN(auto set, glob::GlobSet::build(*exclude));
    if (!set.empty()) user_exclude = std::move(set);
  }
  HALVO_ASSIGN_OR_RETURN(auto default_exclude, glob::GlobSet::build(default_exclude_patterns()));
  auto prune = pruned_folder_names(default_exclude_patterns());
  // The request's excludes prune folders too, under the same rule as the defaults.
  if (exclude)
    for (auto& name : pruned_folder_names(*exclude)) prune.push_back(std::move(name));

  auto cwd = comment_density::working_directory();
  auto project = comment_density::find_project_root();
  // Normalised like the file paths below, because relative_to compares plain text.
  auto project_text = glob::normalize_path(path_text(project));
  std::vector<std::string> out;
  for (const auto& root : roots) {
    auto resolved = resolve_root(root, project, cwd);
    if (!resolved) continue;
    auto root_text = glob::normalize_path(path_text(*resolved));
    files::walk_tree(root_text, [&](const files::WalkEntry& e) {
      if (e.kind == files::EntryKind::folder) {
        // The root has an empty relative path and is not pruned, so a root named "build" is
        // entered; its files still face the patterns.
        bool skip = !e.relative.empty() && listed(prune, std::string(e.name));
        return skip ? files::Visit::skip_folder : files::Visit::go_on;
      }
      if (e.kind != files::EntryKind::file) return files::Visit::go_on;
      auto full = glob::normalize_path(path_text(e.path));
      auto relative = relative_to(full, project_text);
      // Outside the project the path below the root is used, and a root that is itself a file
      // falls back to its full path.
      if (!relative || relative->empty()) relative = e.relative.empty() ? full : path_text(e.relative);
      if (is_candidate_file(full, *relative, include_set, user_exclude ? &*user_exclude : nullptr, default_exclude,
                            config))
        out.push_back(std::move(full));
      return files::Visit::go_on;
    });
  }
  // Overlapping roots repeat files: "." and "src" list those below src twice.
  return out;
}

}  // namespace halvo::modularity
