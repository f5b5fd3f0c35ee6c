#pragma once
// Settings of one tag manager, built from the options of each tag command,
// and the tag manager's errors.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "support/result.h"

namespace halvo::env {
class Settings;
}
namespace halvo::time {
class Clock;
}

namespace halvo {
struct Outside;
}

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
  // What the room was built with: the runner git starts through, the
  // settings git's runs read and the clock of the results' and backups' times
  // (default_tag_manager_config sets them).
  process::Runner* runner = nullptr;
  const env::Settings* settings = nullptr;
  const time::Clock* clock = nullptr;
};

// The defaults, with what the room was built with.
TagManagerConfig default_tag_manager_config(const Outside& outside);

// The tag manager's failures: errors of the shared kinds with the tag tools'
// own texts.
namespace tag_error {
// "Git repository not found or invalid: PATH": NotFound (git::not_a_repository).
Error repository_not_found(const std::string& path);
// "Git command failed: COMMAND - ERROR": ToolFailed, or the kind given
// (TimedOut for a git ended at its time limit).
Error git_command_failed(const std::string& command, const std::string& error, ErrorKind kind = ErrorKind::ToolFailed);
Error tag_not_found(const std::string& name);                                       // NotFound
Error remote_operation_failed(const std::string& remote, const std::string& error);  // ToolFailed
Error io(const std::string& text);                                                  // Io
Error backup_failed(const std::string& text);                                       // Io
Error user_cancelled();                                                             // Cancelled
Error invalid_configuration(const std::string& text);                               // InvalidArgument
Error permission_denied(const std::string& text);                                   // PermissionDenied
}  // namespace tag_error

template <class T>
using TagResult = Result<T>;

}  // namespace halvo::tags
