#include "domains/admin/scripts/git/release/services/git_diff_service.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "domains/admin/scripts/git/release/services/git_service.h"
#include "domains/admin/scripts/git/shared/git_operations.h"
#include "domains/admin/scripts/git/shared/git_output.h"
#include "domains/admin/scripts/git/shared/repository_facts.h"
#include "platform/process/tool_output.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

using Counts = NumstatCounts;

std::optional<std::uint64_t> count(std::string_view field) {
  auto n = git::parse_count(field);
  return n ? std::optional<std::uint64_t>(*n) : std::nullopt;
}

// One git run's standard output as git wrote it; a run git refuses (a
// repository of another user, an unreadable configuration) fails with git's
// text.
Result<std::string> git_bytes(const git::SharedGitConfig& git, const std::vector<std::string>& args, const fs::path& root) {
  auto o = git::run_git_outcome(git::git_in_folder(git, root.string()), args);
  HALVO_TRY(o);
  if (!o->success()) return fail(failed_run_text(git, args, *o));
  return std::move(o->out);
}

// The same as UTF-8; invalid bytes fail.
Result<std::string> git_text(const git::SharedGitConfig& git, const std::vector<std::string>& args, const fs::path& root) {
  auto out = git_bytes(git, args, root);
  if (out && !text::is_valid_utf8(*out)) return fail("invalid utf-8 sequence in the output of git " + args.front());
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> read_name_status_z(std::string_view z) {
  std::vector<std::pair<std::string, std::string>> out;
  auto fields = text::split(z, std::string_view("\0", 1));
  for (std::size_t i = 0; i + 1 < fields.size();) {
    const auto& status = fields[i];
    if (status.empty()) {
      ++i;
      continue;
    }
    out.emplace_back(fields[i + 1], status);
    i += (status[0] == 'R' || status[0] == 'C') ? 3 : 2;
  }
  return out;
}

std::map<std::string, NumstatCounts> read_numstat_z(std::string_view z) {
  std::map<std::string, Counts> out;
  auto fields = text::split(z, std::string_view("\0", 1));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The path is all after the second tab: a name may hold tabs itself.
    const std::string_view field = fields[i];
    const auto first = field.find('\t');
    if (first == std::string_view::npos) continue;
    const auto second = field.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    std::string path(field.substr(second + 1));
    if (path.empty() && i + 2 < fields.size()) {
      path = fields[i + 1];
      i += 2;
    }
    const auto added = field.substr(0, first), deleted = field.substr(first + 1, second - first - 1);
    out.emplace(std::move(path), Counts{count(added), count(deleted)});
  }
  return out;
}

namespace {

// The files of one side (staged with "--cached", else the working tree).
Result<std::vector<ChangedFile>> side(const git::SharedGitConfig& git, const fs::path& root, bool staged) {
  std::vector<std::string> base{"diff"};
  if (staged) base.push_back("--cached");
  auto with = [&](std::initializer_list<std::string> more) {
    auto args = base;
    args.insert(args.end(), more);
    return args;
  };
  auto names = git_bytes(git, with({"--name-status", "-z"}), root);
  HALVO_TRY(names);
  auto numbers = git_bytes(git, with({"--numstat", "-z"}), root);
  HALVO_TRY(numbers);
  const auto counts = read_numstat_z(*numbers);
  std::vector<ChangedFile> files;
  for (auto& [path, status] : read_name_status_z(*names)) {
    ChangedFile f{git::shown_path(path), status, std::nullopt, std::nullopt, std::nullopt, is_code_file_path(path)};
    if (auto it = counts.find(path); it != counts.end()) std::tie(f.lines_added, f.lines_deleted) = it->second;
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace

Result<fs::path> find_git_dir(const git::SharedGitConfig& git, const fs::path& start) {
  auto top = git::ask_top_level(git::git_in_folder(git, start.string()));
  HALVO_TRY(top);
  if (!top->value) return fail(process::failure_reason(top->outcome));
  return std::move(*top->value);
}

bool is_code_file_path(std::string_view path) {
  static constexpr std::string_view kEndings[] = {".rs", ".ts", ".tsx", ".js", ".jsx", ".py", ".go", ".java"};
  if (path.ends_with(".min.js")) return false;
  for (auto folder : {"dist/", "node_modules/", "target/"})
    if (text::contains(path, folder)) return false;
  return std::any_of(std::begin(kEndings), std::end(kEndings), [&](auto e) { return path.ends_with(e); });
}

Result<std::vector<ChangedFile>> list_changed_files_with_stats(const git::SharedGitConfig& git) {
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return fail(ec.message());
  auto root = find_git_dir(git, cwd);
  HALVO_TRY(root);
  auto files = side(git, *root, true);
  HALVO_TRY(files);
  auto unstaged = side(git, *root, false);
  HALVO_TRY(unstaged);
  for (auto& f : *unstaged) {
    bool listed = std::any_of(files->begin(), files->end(), [&](const ChangedFile& s) { return s.path == f.path; });
    if (!listed) files->push_back(std::move(f));
  }
  return files;
}

Result<PromptDiffContext> get_diff_context_for_prompt(const git::SharedGitConfig& git,
                                                      const std::vector<std::string>& selected) {
  constexpr std::size_t kMaxChars = 2000;
  auto files = list_changed_files_with_stats(git);
  HALVO_TRY(files);
  PromptDiffContext context;
  for (auto& f : *files)
    if (f.is_code_file || std::find(selected.begin(), selected.end(), f.path) != selected.end())
      context.relevant_files.push_back(std::move(f));
  for (const auto& path : selected) {
    std::error_code ec;
    auto cwd = fs::current_path(ec);
    if (ec) continue;
    auto root = find_git_dir(git, cwd);
    if (!root) continue;
    const auto name = git::path_from_shown(path);
    auto staged = git_text(git, {"diff", "--cached", "--unified=1", "--", name}, *root);
    if (!staged) continue;
    auto unstaged = git_text(git, {"diff", "--unified=1", "--", name}, *root);
    if (!unstaged) continue;
    std::string diff;
    if (!text::is_blank(*staged)) diff = *staged;
    if (!text::is_blank(*unstaged)) diff += (diff.empty() ? "" : "\n") + *unstaged;
    if (text::count_chars(diff) > kMaxChars) {
      std::size_t pos = 0;
      for (std::size_t n = 0; n < kMaxChars; ++n) text::decode_utf8(diff, pos);
      diff = diff.substr(0, pos) + "\n... (truncated)";
    }
    context.file_diffs[path] = std::move(diff);
  }
  return context;
}

Result<std::vector<std::string>> get_auto_selected_paths(const git::SharedGitConfig& git) {
  auto files = list_changed_files_with_stats(git);
  HALVO_TRY(files);
  std::vector<ChangedFile> code;
  for (auto& f : *files)
    if (f.is_code_file) code.push_back(std::move(f));
  auto total = [](const ChangedFile& f) { return f.lines_added.value_or(0) + f.lines_deleted.value_or(0); };
  std::stable_sort(code.begin(), code.end(), [&](const auto& a, const auto& b) { return total(a) < total(b); });
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < code.size() && i < 3; ++i) paths.push_back(code[i].path);
  return paths;
}

}  // namespace halvo::release
