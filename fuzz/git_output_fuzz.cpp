// The readers of what git prints: `status --porcelain`, the tag listing of
// `for-each-ref`, git's default dates, the release log's NUL-separated fields
// and their conventional-commit subjects, and the `--name-status -z` and
// `--numstat -z` listings, and file names in the form the answers show them.
// The input is cut into lines (NUL-separated listings take it whole). No
// crash; what is read holds only what was in the input; a shown name reads
// back as the bytes it was shown for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "domains/admin/git/cleanup/interface/status.h"
#include "domains/admin/git/release/services/commit_parser.h"
#include "domains/admin/git/release/services/git_diff_service.h"
#include "domains/admin/git/release/services/path_diffs.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/shared/git_operations.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/tags/core/git_operations.h"

namespace {

bool within(std::string_view part, std::string_view whole) { return whole.find(part) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace git = halvo::git;
  namespace release = halvo::release;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto status = halvo::cleanup::parse_porcelain_status(text);
  for (const auto* list : {&status.modified, &status.added, &status.deleted, &status.untracked})
    for (const auto& path : *list)
      if (!within(path, text)) std::abort();

  for (std::size_t start = 0; start <= text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    start = end + 1;
    (void)halvo::tags::parse_tag_line(line);
    (void)halvo::tags::parse_creator_date(line);
    (void)release::parse_conventional_commit(line, release::CommitInfo{});
    (void)git::parse_count(line);
  }
  // Names and messages are read as UTF-8, a byte that is none replaced: the author
  // is in the input read so.
  const std::string as_utf8 = git::decode_lossy(text);
  for (const auto& commit : release::commits_from_fields(text)) {
    if (!within(commit.hash, text) || !within(commit.date, text) || !within(commit.author, as_utf8)) std::abort();
    (void)release::parse_conventional_commit(commit.message, commit);
  }
  for (const auto& r : release::read_name_status_z(text))
    if (!within(r.path, text) || !within(r.status, text) || (r.from && !within(*r.from, text))) std::abort();
  if (auto parts = release::split_file_diffs(text))
    for (const auto& part : *parts)
      if (!within(part.path, text) || !within(part.patch, text)) std::abort();
  for (const auto& [path, counts] : release::read_numstat_z(text))
    if (!within(path, text)) std::abort();
  (void)git::decoded_trimmed(text);
  if (git::c_unquoted(git::c_quoted(text)) != std::string(text)) std::abort();
  if (git::path_from_shown(git::shown_path(text)) != text) std::abort();
  (void)git::path_from_shown(text);
  return 0;
}
