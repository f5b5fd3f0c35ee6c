#include "domains/admin/scripts/git/tags/models/manager_config.h"

#include "support/text/quoted_start.h"

namespace halvo::tags {

TagLogLevel tag_log_level_from(const std::string& text) {
  if (text == "silent") return TagLogLevel::Silent;
  if (text == "verbose") return TagLogLevel::Verbose;
  return TagLogLevel::Minimal;
}

TagManagerConfig default_tag_manager_config() { return TagManagerConfig{}; }

std::string tag_manager_error_text(const TagManagerError& e) {
  using K = TagManagerError::Kind;
  switch (e.kind) {
    case K::RepositoryNotFound: return "Git repository not found or invalid: " + text::quoted_start(e.first);
    case K::GitCommandFailed:
      return "Git command failed: " + text::quoted_start(e.first) + " - " + text::quoted_start(e.second);
    case K::TagNotFound: return "Tag not found: " + text::quoted_start(e.first);
    case K::RemoteOperationFailed:
      return "Remote operation failed: " + text::quoted_start(e.first) + " - " + text::quoted_start(e.second);
    case K::IoError: return "IO error: " + text::quoted_start(e.first);
    case K::BackupFailed: return "Backup operation failed: " + text::quoted_start(e.first);
    case K::UserCancelled: return "User cancelled operation";
    case K::InvalidConfiguration: return "Invalid configuration: " + text::quoted_start(e.first);
    case K::PermissionDenied: return "Permission denied: " + text::quoted_start(e.first);
  }
  return {};
}

}  // namespace halvo::tags
