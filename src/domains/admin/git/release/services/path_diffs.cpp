/*
 * Makes the diff text of many paths with few git runs. path_diffs sends the paths it can interpret
 * itself to joint runs, has split_file_diffs cut each output into one part per file, and gives
 * each path the parts that names_file matches to it. Paths it cannot interpret, and those of a
 * joint run that failed or could not be split, are run one by one at the end. Results keep the
 * order of `paths`.
 */
#include "domains/admin/git/release/services/path_diffs.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "domains/admin/git/shared/git_batches.h"

namespace halvo::release {

namespace {

// The lines that begin a file's part of a patch: no line of a hunk begins so
// (those begin with " ", "+", "-", "@" or "\"), and git quotes a name that
// holds a line break.
bool starts_part(std::string_view line) {
  // For an unmerged file git writes a combined diff ("--cc" or "--combined") or just the "*
  // Unmerged path " line, so these must count as parts too.
  for (std::string_view start : {"diff --git ", "diff --cc ", "diff --combined ", "* Unmerged path "})
    if (line.starts_with(start)) return true;
  return false;
}

// What a path names below the top folder: the path there ("" for the top
// itself) and whether it names a folder only (written with a final "/");
// none for a path that is not read so by these rules alone.
struct Named {
  std::string path;
  bool folder_only = false;
};

// Resolves the name by its text alone: "a/./b//../c/" keeps a, drops ".", adds b, skips the empty
// segment, removes b at "..", adds c, and gives "a/c" as a folder only.
std::optional<Named> named_below_top(std::string_view name) {
  if (name.starts_with('/')) return std::nullopt;
  std::vector<std::string_view> kept;
  for (std::string_view rest = name; !rest.empty();) {
    const auto slash = rest.find('/');
    const auto segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." with nothing left to remove leads above the top folder, where names cannot be
      // compared with git's.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  Named named;
  for (auto segment : kept) named.path += (named.path.empty() ? "" : "/") + std::string(segment);
  named.folder_only = !named.path.empty() && name.ends_with('/');
  return named;
}

// The "/" after the prefix matters: "src" names "src" and "src/a.c" but not "srcs/a.c", while
// "src/" does not name a file called "src". An empty path is the top folder and names everything.
bool names_file(const Named& named, std::string_view file) {
  if (named.path.empty()) return true;
  if (file == named.path) return !named.folder_only;
  return file.size() > named.path.size() && file.starts_with(named.path) && file[named.path.size()] == '/';
}

// "--literal-pathspecs" is an option of git itself and must stand before "diff". It makes git take
// "*" or a leading ":" as plain characters, as names_file does.
std::vector<std::string> diff_arguments(const std::vector<std::string>& options) {
  std::vector<std::string> args{"--literal-pathspecs", "diff"};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

}  // namespace

std::optional<std::vector<FileDiff>> split_file_diffs(std::string_view out) {
  // The raw records, ":MODES HASHES STATUS\0PATH\0" each, then one NUL more
  // before the patch.
  std::vector<std::string_view> files;
  std::size_t at = 0;
  while (at < out.size() && out[at] == ':') {
    // Each record is read as one path. A rename record has two, so the caller has to pass
    // "--no-renames".
    const auto meta_end = out.find('\0', at);
    if (meta_end == std::string_view::npos) return std::nullopt;
    const auto path_end = out.find('\0', meta_end + 1);
    if (path_end == std::string_view::npos) return std::nullopt;
    files.push_back(out.substr(meta_end + 1, path_end - meta_end - 1));
    at = path_end + 1;
  }
  // Empty output means no changes and gives an empty list; text without raw records is not
  // understood and gives none.
  if (files.empty()) return at == out.size() ? std::optional<std::vector<FileDiff>>(std::vector<FileDiff>{}) : std::nullopt;
  if (at >= out.size() || out[at] != '\0') return std::nullopt;
  const std::string_view patch = out.substr(at + 1);

  std::vector<std::size_t> starts;
  for (std::size_t line = 0; line < patch.size();) {
    const auto end = patch.find('\n', line);
    if (starts_part(patch.substr(line, end == std::string_view::npos ? std::string_view::npos : end - line)))
      starts.push_back(line);
    if (end == std::string_view::npos) break;
    line = end + 1;
  }
  // Records and patch parts are paired by position alone, so a differing count, or text before the
  // first part, would hand one file's diff to another.
  if (starts.size() != files.size() || starts.front() != 0) return std::nullopt;
  std::vector<FileDiff> parts;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto end = i + 1 < starts.size() ? starts[i + 1] : patch.size();
    parts.push_back({files[i], patch.substr(starts[i], end - starts[i])});
  }
  return parts;
}

// An empty text means git showed no change for the path; none means that its own run failed.
Result<std::vector<std::optional<std::string>>> path_diffs(const git::SharedGitConfig& top,
                                                           const std::vector<std::string>& options,
                                                           const std::vector<std::string>& paths) {
  std::vector<std::optional<std::string>> diffs(paths.size());
  std::vector<std::size_t> alone;
  auto run_alone = [&](std::size_t i) -> Status {
    auto args = diff_arguments(options);
    args.insert(args.end(), {"--", paths[i]});
    auto diff = git::run_git(top, args, git::kAsWritten);
    if (!diff && !diff.error().run) return fail(diff.error().error);
    if (diff) diffs[i] = std::move(*diff);
    return {};
  };

  // These three run in parallel: entry k of each is the same path, and joint[k] is its index in
  // `paths`. For {"/x", "a.c"}, `alone` holds 0 and `joint` holds 1.
  std::vector<std::size_t> joint;
  std::vector<Named> named;
  std::vector<std::string> joint_paths;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto n = named_below_top(paths[i]);
    if (!n) {
      alone.push_back(i);
      continue;
    }
    joint.push_back(i);
    named.push_back(std::move(*n));
    joint_paths.push_back(paths[i]);
  }

  for (auto batch : git::argument_batches(joint_paths, std::numeric_limits<std::size_t>::max())) {
    // The batch points into joint_paths, so its offset there is the k of its first path;
    // joint_paths must not change during this loop.
    const auto first = static_cast<std::size_t>(batch.data() - joint_paths.data());
    auto args = diff_arguments(options);
    // The raw records give each file's name unquoted, ended by a NUL, which names_file needs to
    // compare exact bytes.
    args.insert(args.end(), {"--no-renames", "--patch-with-raw", "-z", "--"});
    args.insert(args.end(), batch.begin(), batch.end());
    auto diff = git::run_git(top, args, git::kAsWritten);
    if (!diff && !diff.error().run) return fail(diff.error().error);
    auto parts = diff ? split_file_diffs(*diff) : std::nullopt;
    // One path that git refuses fails the whole batch, so its paths are retried singly and the
    // others still get their diffs.
    if (!parts) {
      for (std::size_t k = first; k < first + batch.size(); ++k) alone.push_back(joint[k]);
      continue;
    }
    for (std::size_t k = first; k < first + batch.size(); ++k) {
      std::string diff;
      // A part can serve several paths: with "src" and "src/a.c" both asked for, each gets the
      // diff of src/a.c.
      for (const auto& part : *parts)
        if (names_file(named[k], part.path)) diff += part.patch;
      diffs[joint[k]] = std::move(diff);
    }
  }
  // Comes last because the batches above may still add to `alone`.
  for (auto i : alone) HALVO_TRY(run_alone(i));
  return diffs;
}

}  // namespace halvo::release
