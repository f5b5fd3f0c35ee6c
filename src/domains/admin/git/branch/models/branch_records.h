#pragma once
// The records of the branch tools: the branch types offered for new branches,
// the repository status with its uncommitted files, the branch list entry and
// the error of every branch operation with its display texts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::branch {

struct BranchType {
  std::string key;
  std::string name;
  std::string emoji;
  std::string description;
  bool operator==(const BranchType&) const = default;
};

// The ten types of new branches, "feature" first and "release" last.
std::vector<BranchType> default_branch_types();

enum class FileChangeStatus { Modified, Added, Deleted, Renamed, Untracked, Staged };

// The status of a two-letter short status code ("??", "A ", " M", ...).
FileChangeStatus classify_status_code(std::string_view code);
std::string status_icon_for(FileChangeStatus status);

struct FileChange {
  std::string path;
  FileChangeStatus status = FileChangeStatus::Modified;
  std::string status_icon;
  bool operator==(const FileChange&) const = default;
};

// A FileChange for a path and its short status code.
FileChange file_change(std::string path, std::string_view code);

struct AheadBehind {
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool operator==(const AheadBehind&) const = default;
};

struct BranchStatus {
  std::string current_branch;
  std::vector<std::string> local_branches;
  bool has_uncommitted_changes = false;
  std::vector<FileChange> uncommitted_files;
  std::optional<AheadBehind> ahead_behind;
};

struct BranchInfo {
  std::string name;
  bool is_remote = false;
  bool is_current = false;
  bool has_unmerged_changes = false;
  bool operator==(const BranchInfo&) const = default;
};

// The failures of the branch operations: errors of the shared kinds with the
// branch tools' own texts ("Git-Befehl fehlgeschlagen: ...", "Branch enthält
// uncommitted Changes", ...).
namespace branch_error {
// git's own words or the tools' words about a run: ToolFailed, or the kind
// given (TimedOut for a run ended at its time limit, Unavailable for a git
// that could not start, NotFound for a revision or branch git does not have,
// FailedPrecondition for a branch another working tree has checked out).
Error git(std::string message, ErrorKind kind = ErrorKind::ToolFailed);
Error already_exists(const std::string& name);        // AlreadyExists
Error not_found(const std::string& name);             // NotFound
Error cannot_delete_current(const std::string& name); // FailedPrecondition
Error uncommitted_changes();                          // FailedPrecondition
// The paths in conflict when a merge found some ("" for none): FailedPrecondition.
Error merge_conflict(const std::string& paths);
Error invalid_name(const std::string& name);  // InvalidArgument
// git finds no repository (git::not_a_repository: NotFound): "Kein Git-Repository", or
// "IO-Fehler: " with git's own words.
Error not_a_repository();
Error no_repository(std::string message);
// "IO-Fehler: ...": Io, or the kind given (TimedOut, Unavailable).
Error io(std::string message, ErrorKind kind = ErrorKind::Io);
}  // namespace branch_error

}  // namespace halvo::branch

HALVO_JSON_EXTERN_RECORD_OF(halvo::branch, BranchType, HALVO_FIELDS(key, name, emoji, description));

template <>
struct halvo::json::EnumNames<halvo::branch::FileChangeStatus> {
  using S = halvo::branch::FileChangeStatus;
  static constexpr std::array<std::pair<S, std::string_view>, 6> values{{{S::Modified, "Modified"},
                                                                         {S::Added, "Added"},
                                                                         {S::Deleted, "Deleted"},
                                                                         {S::Renamed, "Renamed"},
                                                                         {S::Untracked, "Untracked"},
                                                                         {S::Staged, "Staged"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::branch, FileChange, HALVO_FIELDS(path, status, status_icon));

HALVO_JSON_EXTERN_RECORD_OF(halvo::branch, AheadBehind, HALVO_FIELDS(ahead, behind));

HALVO_JSON_EXTERN_RECORD_OF(halvo::branch, BranchStatus,
                            HALVO_FIELDS(current_branch, local_branches, has_uncommitted_changes, uncommitted_files,
                                         ahead_behind));

HALVO_JSON_EXTERN_RECORD_OF(halvo::branch, BranchInfo, HALVO_FIELDS(name, is_remote, is_current, has_unmerged_changes));
