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

template <>
struct halvo::json::Record<halvo::release::CommitInfo> {
  using R = halvo::release::CommitInfo;
  static constexpr std::string_view name = "CommitInfo";
  static constexpr auto fields =
      std::make_tuple(field("hash", &R::hash), field("message", &R::message), field("author", &R::author),
                      field("date", &R::date), field("files_changed", &R::files_changed));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::CommitInfo);

template <>
struct halvo::json::Record<halvo::release::GitStatus> {
  static constexpr std::string_view name = "GitStatus";
  static constexpr auto fields = halvo::git::repository_status_fields<halvo::release::CommitInfo>();
};
HALVO_JSON_EXTERN_RECORD(halvo::release::GitStatus);

template <>
struct halvo::json::Record<halvo::release::GitOperationResult> {
  using R = halvo::release::GitOperationResult;
  static constexpr std::string_view name = "GitOperationResult";
  static constexpr auto fields =
      std::make_tuple(field("success", &R::success), field("output", &R::output), field("error", &R::error),
                      field("command", &R::command), field("duration_ms", &R::duration_ms));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::GitOperationResult);

template <>
struct halvo::json::Record<halvo::release::ChangedFile> {
  using R = halvo::release::ChangedFile;
  static constexpr std::string_view name = "ChangedFile";
  static constexpr auto fields =
      std::make_tuple(field("path", &R::path), field("status", &R::status), field("lines_added", &R::lines_added),
                      field("lines_deleted", &R::lines_deleted), field("size", &R::size),
                      field("is_code_file", &R::is_code_file));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ChangedFile);
