#pragma once
// Settings of one tag manager, built from the options of each tag command,
// and the tag manager's error type.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace halvo::tags {

enum class TagLogLevel { Silent, Minimal, Verbose };

// "silent" and "verbose" (exact case); every other text is Minimal.
TagLogLevel tag_log_level_from(const std::string& text);

struct TagManagerConfig {
  std::optional<std::string> repository_path;
  bool dry_run = false;
  bool skip_confirmation = false;
  TagLogLevel log_level = TagLogLevel::Minimal;
  std::vector<std::string> remotes{"origin"};
  std::optional<std::string> backup_path;
  bool auto_backup = false;
  process::Runner* runner = nullptr;  // null: the system's runner
};

TagManagerConfig default_tag_manager_config();

struct TagManagerError {
  enum class Kind {
    RepositoryNotFound,
    GitCommandFailed,
    TagNotFound,
    RemoteOperationFailed,
    IoError,
    BackupFailed,
    UserCancelled,
    InvalidConfiguration,
    PermissionDenied,
  };
  Kind kind;
  std::string first;   // the text, the command or the remote
  std::string second;  // the error of GitCommandFailed and RemoteOperationFailed
  bool timed_out = false;  // GitCommandFailed: git was ended at its time limit

  static TagManagerError of(Kind kind, std::string first, std::string second = {}) {
    return {kind, std::move(first), std::move(second)};
  }
};

std::string tag_manager_error_text(const TagManagerError& error);

template <class T>
using TagResult = std::expected<T, TagManagerError>;

}  // namespace halvo::tags
