/*
 * Turns a requested target into a folder path, and a request into the list of files to read.
 * Collecting checks the target and compiles both glob sets before the walk starts, so a bad
 * request fails without touching the tree. The walk then sifts each file by globs, folder name and
 * size, in that order, so sizes are read only for files that passed the rest.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/file_collection.h"

#include <filesystem>
#include <system_error>

#include "platform/files/tree_walk.h"
#include "platform/paths/path_argument.h"
#include "support/glob.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::code_scalability {
namespace {

namespace fs = std::filesystem;

// Each pattern is compiled alone first, so the error comes from the first bad one in list order
// and carries `invalid`; `unbuildable` marks a failure of the set as a whole.
Result<glob::GlobSet> compile_set(const std::vector<std::string>& patterns, std::string_view invalid,
                                  std::string_view unbuildable) {
  for (const auto& p : patterns) {
    auto g = glob::Glob::compile(p);
    if (!g) return fail(g.error().context(std::string(invalid)));
  }
  auto set = glob::GlobSet::build(patterns);
  if (!set) return fail(set.error().context(std::string(unbuildable)));
  return std::move(*set);
}

std::vector<std::string> built_in_includes(const ScalabilityRequest& r) {
  std::vector<std::string> out;
  if (r.analyze_ts) out.insert(out.end(), {"**/*.ts", "**/*.tsx"});
  if (r.analyze_rust) out.push_back("**/*.rs");
  if (r.analyze_other) out.insert(out.end(), {"**/*.js", "**/*.jsx"});
  return out;
}

}  // namespace

Result<std::string> resolve_scalability_target(std::string_view target_path) {
  // An empty target is the project root; any other is a path argument.
  if (!target_path.empty())
    HALVO_TRY(paths::path_argument(target_path));
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) return fail("Failed to get current directory: " + ec.message());
  // At the filesystem root there is no parent folder to take as the project root.
  if (!cwd.has_relative_path()) return fail("Could not find project root directory");
  const fs::path root = cwd.parent_path();
  std::string_view rest = target_path;
  // The separators must go with the dot: "./src" would otherwise become "/src", an absolute path
  // that replaces `root` in the join below. With the working directory /work/app/server, "./src"
  // gives /work/app/src.
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  }
  const fs::path joined = root / fs::path(std::string(rest));
  return text::replace_all(text::from_utf8_lossy(joined.native()), "\\", "/");
}

Result<std::vector<std::string>> collect_scalability_files(const ScalabilityRequest& request) {
  std::error_code ec;
  [[maybe_unused]] const auto status = fs::status(request.target_path, ec);
  // Any failure to read the status ends here, a link that leads nowhere included.
  if (ec) return fail("Target path does not exist: " + text::quoted_start(request.target_path));

  // Given patterns replace the built-in ones entirely, so the analyze flags then have no effect.
  const auto include_patterns =
      request.include_patterns.empty() ? built_in_includes(request) : request.include_patterns;
  // Given patterns are checked first, in their own order, then the excludes.
  HALVO_ASSIGN_OR_RETURN(auto includes, compile_set(include_patterns, "Invalid include pattern: ", "Failed to build include glob set: "));
  HALVO_ASSIGN_OR_RETURN(auto excludes, 
      compile_set(request.exclude_patterns, "Invalid exclude pattern: ", "Failed to build exclude glob set: "));

  std::vector<std::string> out;
  files::walk_tree(
      request.target_path,
      [&](const files::WalkEntry& e) {
        if (e.kind == files::EntryKind::folder) {
          // Everything below a folder whose path holds "node_modules" holds it too.
          if (!request.include_node_modules && e.relative.find("node_modules") != std::string_view::npos)
            return files::Visit::skip_folder;
          return files::Visit::go_on;
        }
        if (e.kind != files::EntryKind::file) return files::Visit::go_on;
        const std::string relative = text::from_utf8_lossy(e.relative);
        if (!includes.is_match(relative) || excludes.is_match(relative)) return files::Visit::go_on;
        // Still needed after the folder check, for a file whose own name holds the text, such as
        // "node_modules.ts".
        if (!request.include_node_modules && relative.find("node_modules") != std::string::npos)
          return files::Visit::go_on;
        std::error_code size_error;
        const auto size = fs::file_size(fs::path(std::string(e.path)), size_error);
        // A file of exactly the limit is kept, and so is one whose size cannot be read.
        if (!size_error && size > request.max_file_size) return files::Visit::go_on;
        out.push_back(text::from_utf8_lossy(e.path));
        return files::Visit::go_on;
      },
      files::WalkOptions{.follow_links = true});
  return out;
}

}  // namespace halvo::code_scalability
