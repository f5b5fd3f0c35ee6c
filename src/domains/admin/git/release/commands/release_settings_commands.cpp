#include <filesystem>
#include <string>

#include "domains/admin/git/release/commands/release_settings_commands.h"
#include "domains/admin/git/release/models/release_records.h"
#include "domains/admin/git/release/services/release_stats.h"
#include "platform/files/atomic_file.h"
#include "platform/paths/paths.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/outside/outside.h"
#include "support/result.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

// Not sent: this application has no mail, chat or release notification service.
template <const char* What>
std::string not_sent() {
  return shell::answer_envelope_ok("Nothing was sent: " + std::string(What) + " notifications are not set up");
}

constexpr char kEmail[] = "email";
constexpr char kSlack[] = "Slack";
constexpr char kRelease[] = "release";

// The message as the file's whole content. Only files inside the
// application's log folder are written; a relative path is taken there.
Status write_log_file(const std::string& message, const std::string& file_path) {
  HALVO_ASSIGN_OR_RETURN(auto folder, paths::log_dir());
  fs::path path = file_path;
  if (!file_path.empty() && path.is_relative()) path = folder / path;
  const fs::path roots[] = {folder};
  HALVO_ASSIGN_OR_RETURN(auto target, paths::resolve_confined(path.string(), roots));
  return files::write_file_atomic(target, message);
}

}  // namespace

// The settings are not kept: every release starts from these.
Result<std::string> get_release_config() { return shell::answer_envelope_ok(ReleaseConfig{}); }

Result<std::string> save_release_config(ReleaseConfig /*config*/) {
  return shell::answer_envelope_done();
}

Result<std::string> abort_release() {
  return shell::answer_envelope_ok(std::string("No release was stopped: a running release always runs to its end"));
}

Result<std::string> get_release_stats(const Outside& outside, std::optional<std::string> from) {
  return shell::answer_envelope(release_stats_from(outside, from));
}

Result<std::string> send_email_notification(std::string /*subject*/, std::string /*body*/) {
  return not_sent<kEmail>();
}

Result<std::string> send_slack_notification(std::string /*message*/) {
  return not_sent<kSlack>();
}

Result<std::string> send_release_notification(ReleaseResult /*result*/) {
  return not_sent<kRelease>();
}

Result<std::string> log_to_console(std::string /*message*/) {
  return shell::answer_envelope_done();
}

Result<std::string> log_to_file(std::string message, std::string file_path) {
  return shell::answer_envelope(write_log_file(message, file_path));
}

}  // namespace halvo::release
