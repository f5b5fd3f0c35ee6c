/*
 * Supplies a tag manager's starting settings and builds the errors of the tag tools. Each error
 * pairs a shared kind, which code can branch on, with a fixed prefix for the reader. Texts handed
 * in by callers pass through quoted_start before they join the message.
 */
#include "domains/admin/git/tags/models/manager_config.h"

#include "domains/admin/git/shared/not_a_repository.h"
#include "platform/outside/outside.h"
#include "support/text/quoted_start.h"

namespace halvo::tags {

TagLogLevel tag_log_level_from(const std::string& text) {
  if (text == "silent") return TagLogLevel::Silent;
  if (text == "verbose") return TagLogLevel::Verbose;
  // Matching is exact, so "Verbose" with a capital also lands here instead of failing.
  return TagLogLevel::Minimal;
}

TagManagerConfig default_tag_manager_config(const Outside& outside) {
  TagManagerConfig config;
  // Addresses are stored, not copies: the config owns none of the three, and copies of it share
  // them.
  config.runner = &outside.runner();
  config.settings = &outside.setting();
  config.clock = &outside.time();
  return config;
}

namespace tag_error {

using text::quoted_start;

Error repository_not_found(const std::string& path) {
  // The kind is chosen by git::not_a_repository, not here.
  return git::not_a_repository("Git repository not found or invalid: " + quoted_start(path));
}
Error git_command_failed(const std::string& command, const std::string& error, ErrorKind kind) {
  return Error(kind, "Git command failed: " + quoted_start(command) + " - " + quoted_start(error));
}
Error tag_not_found(const std::string& name) { return Error(ErrorKind::NotFound, "Tag not found: " + quoted_start(name)); }
Error remote_operation_failed(const std::string& remote, const std::string& error) {
  return Error(ErrorKind::ToolFailed, "Remote operation failed: " + quoted_start(remote) + " - " + quoted_start(error));
}
Error io(const std::string& text) { return Error(ErrorKind::Io, "IO error: " + quoted_start(text)); }
Error backup_failed(const std::string& text) {
  return Error(ErrorKind::Io, "Backup operation failed: " + quoted_start(text));
}
Error user_cancelled() { return Error(ErrorKind::Cancelled, "User cancelled operation"); }
Error invalid_configuration(const std::string& text) {
  // check_operation_names passes the text of a refused name through here, so that text follows
  // this prefix.
  return Error(ErrorKind::InvalidArgument, "Invalid configuration: " + quoted_start(text));
}
Error permission_denied(const std::string& text) {
  return Error(ErrorKind::PermissionDenied, "Permission denied: " + quoted_start(text));
}

}  // namespace tag_error

}  // namespace halvo::tags
