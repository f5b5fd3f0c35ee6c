/*
 * Passes an address to the desktop's handler or just notes it down. process_opener picks between
 * the two at each call; the system opener turns the address into a command for the process runner,
 * the recording one keeps a list and an optional error under one mutex.
 */
#include "platform/opener/opener.h"

#include "platform/env/env.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/text/text.h"

namespace halvo::opener {

SystemOpener::SystemOpener(process::Runner& runner, std::chrono::milliseconds limit)
    : runner_(runner), limit_(limit) {}

Status SystemOpener::open(std::string_view target) {
  process::Command cmd;
  cmd.program = "xdg-open";
  cmd.args = {std::string(target)};
  cmd.timeout = limit_;
  cmd.keep_group = true;  // the program it opens goes on after xdg-open has ended
  cmd.output_limit = 64 * 1024;
  HALVO_ASSIGN_OR_RETURN(auto outcome, runner_.run(cmd));
  if (outcome.success()) return {};
  // The outcome comes first and the trimmed error output, if there is some, after it, as in
  // "xdg-open failed (exit code 3): no handler".
  std::string why = "xdg-open failed (" + outcome.describe() + ")";
  auto err = text::trim(outcome.err);
  if (!err.empty()) why += ": " + std::string(err);
  return fail(std::move(why));
}

Status RecordingOpener::open(std::string_view target) {
  sync::Lock lock(mutex_);
  // A set error wins: the address is then not recorded, and opens go on failing until
  // fail_with(std::nullopt) or clear().
  if (error_) return fail(*error_);
  opened_.emplace_back(target);
  return {};
}

std::vector<std::string> RecordingOpener::opened() const {
  sync::Lock lock(mutex_);
  return opened_;
}

void RecordingOpener::fail_with(std::optional<std::string> error) {
  sync::Lock lock(mutex_);
  error_ = std::move(error);
}

void RecordingOpener::clear() {
  sync::Lock lock(mutex_);
  opened_.clear();
  error_.reset();
}

RecordingOpener& recording_opener() {
  static auto* r = new RecordingOpener();
  return *r;
}

Opener& process_opener() {
  if (env::get("HALVO_OPENER") == "record") return recording_opener();
  static auto* system = new SystemOpener(process::system_runner());
  return *system;
}

}  // namespace halvo::opener
