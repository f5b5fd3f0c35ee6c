/*
 * Serves the release settings, the history statistics, the notification calls and the log calls.
 * Statistics and the log file do real work; the remaining handlers check their arguments and
 * answer with a fixed result. Arguments are read one after another, and the first that is missing
 * or unreadable ends the call before an envelope is built.
 */
#include <filesystem>
#include <string>

#include "domains/admin/scripts/git/release/commands/changelog_commands.h"
#include "domains/admin/scripts/git/release/models/release_records.h"
#include "domains/admin/scripts/git/release/services/release_stats.h"
#include "domains/admin/scripts/git/release/subsystem.h"
#include "platform/files/atomic_file.h"
#include "platform/paths/paths.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::release {

namespace {

namespace fs = std::filesystem;
using shell::Call;

// The settings are not kept: every release starts from these.
Result<std::string> get_release_config(Call&) { return shell::answer_envelope_ok(ReleaseConfig{}); }

// The configuration is decoded and then dropped, so success means that it was well formed, not
// that a later get_release_config returns it.
Result<std::string> save_release_config(Call& call) {
  auto config = call.arg<ReleaseConfig>("config");
  HALVO_TRY(config);
  return shell::answer_envelope_done();
}

// Answered as a success whose text says that nothing was stopped, so a caller must not take the
// success flag as proof of an abort.
Result<std::string> abort_release(Call&) {
  return shell::answer_envelope_ok(std::string("No release was stopped: a running release always runs to its end"));
}

Result<std::string> get_release_stats(Call& call) {
  auto from = call.opt<std::string>("fromVersion");
  HALVO_TRY(from);
  // An absent start version is passed on as such; a failure of the history pass goes into the
  // envelope.
  return shell::answer_envelope(release_stats_from(*from));
}

// Not sent: this application has no mail, chat or release notification service.
template <const char* What>
std::string not_sent() {
  return shell::answer_envelope_ok("Nothing was sent: " + std::string(What) + " notifications are not set up");
}

// Named arrays are needed because a template argument of pointer type cannot refer to a string
// literal directly.
constexpr char kEmail[] = "email";
constexpr char kSlack[] = "Slack";
constexpr char kRelease[] = "release";

Result<std::string> send_email_notification(Call& call) {
  auto subject = call.arg<std::string>("subject");
  HALVO_TRY(subject);
  auto body = call.arg<std::string>("body");
  HALVO_TRY(body);
  return not_sent<kEmail>();
}

Result<std::string> send_slack_notification(Call& call) {
  auto message = call.arg<std::string>("message");
  HALVO_TRY(message);
  return not_sent<kSlack>();
}

// The whole result record must decode, even though nothing from it appears in the answer.
Result<std::string> send_release_notification(Call& call) {
  auto result = call.arg<ReleaseResult>("releaseResult");
  HALVO_TRY(result);
  return not_sent<kRelease>();
}

Result<std::string> log_to_console(Call& call) {
  auto message = call.arg<std::string>("message");
  HALVO_TRY(message);
  return shell::answer_envelope_done();
}

// The message as the file's whole content. Only files inside the
// application's log folder are written; a relative path is taken there.
Status write_log_file(const std::string& message, const std::string& file_path) {
  auto folder = paths::log_dir();
  HALVO_TRY(folder);
  fs::path path = file_path;
  // "run.txt" becomes run.txt inside the log folder, while an absolute path is kept and must pass
  // the confinement below. An empty path stays empty; joining it would name the folder itself.
  if (!file_path.empty() && path.is_relative()) path = *folder / path;
  const fs::path roots[] = {*folder};
  // The check follows the join, so a relative path that climbs out with ".." is judged by where it
  // would end up. The write must use the resolved target, not the path as given.
  auto target = paths::resolve_confined(path.string(), roots);
  HALVO_TRY(target);
  // The content replaces the file as a whole; messages are not appended, so a second call with the
  // same path drops the first message.
  return files::write_file_atomic(*target, message);
}

Result<std::string> log_to_file(Call& call) {
  auto message = call.arg<std::string>("message");
  HALVO_TRY(message);
  auto file_path = call.arg<std::string>("filePath");
  HALVO_TRY(file_path);
  // A refused path or failed write is reported in the envelope's error, unlike a missing argument,
  // which fails the call itself.
  return shell::answer_envelope(write_log_file(*message, *file_path));
}

}  // namespace

void bind_release_settings_commands(shell::Dispatcher& dispatcher) {
  // The names declared here are the ones the handlers look up; a rename has to be made in both
  // places.
  shell::Room room(dispatcher, kReleaseFlow);
  using namespace shell::params;
  room.async("get_release_config", {}, get_release_config);
  room.async("save_release_config", {arg("config")}, save_release_config);
  room.async("abort_release", {}, abort_release);
  // A pass over the whole history with each commit's change summary can
  // take a while on a large repository: off the shared workers.
  room.async("get_release_stats", {opt("fromVersion")}, get_release_stats, shell::Lane::blocking);
  room.async("send_email_notification", {arg("subject"), arg("body")}, send_email_notification);
  room.async("send_slack_notification", {arg("message")}, send_slack_notification);
  room.async("send_release_notification", {arg("releaseResult")}, send_release_notification);
  room.async("log_to_console", {arg("message")}, log_to_console);
  room.async("log_to_file", {arg("message"), arg("filePath")}, log_to_file);
}

}  // namespace halvo::release
