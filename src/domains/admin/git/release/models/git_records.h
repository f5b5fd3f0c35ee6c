#pragma once
// What the release tools read from git and answer: one commit, the
// repository status, the outcome of a git run that changes the repository
// and one entry of the changed-file listing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/shared/repository_status.h"
#include "support/json/json.h"

namespace halvo::release {

struct CommitInfo {
  std::string hash;
  std::string message;
  std::string author;
  std::string date;
  std::vector<std::string> files_changed;

  bool operator==(const CommitInfo&) const = default;
};

// The repository status with the release's own commit record.
using GitStatus = git::RepositoryStatus<CommitInfo>;

struct GitOperationResult {
  bool success = false;
  std::string output;
  std::optional<std::string> error;
  std::string command;
  std::uint64_t duration_ms = 0;
};

struct ChangedFile {
  std::string path;
  std::string status;
  std::optional<std::uint64_t> lines_added;
  std::optional<std::uint64_t> lines_deleted;
  std::optional<std::uint64_t> size;
  bool is_code_file = false;

  bool operator==(const ChangedFile&) const = default;
};

}  // namespace halvo::release

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, CommitInfo, HALVO_FIELDS(hash, message, author, date, files_changed));

template <>
struct halvo::json::Record<halvo::release::GitStatus> {
  static constexpr std::string_view name = "GitStatus";
  static constexpr auto fields = halvo::git::repository_status_fields<halvo::release::CommitInfo>();
};
HALVO_JSON_EXTERN_RECORD(halvo::release::GitStatus);

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, GitOperationResult,
                            HALVO_FIELDS(success, output, error, command, duration_ms));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, ChangedFile,
                            HALVO_FIELDS(path, status, lines_added, lines_deleted, size, is_code_file));
