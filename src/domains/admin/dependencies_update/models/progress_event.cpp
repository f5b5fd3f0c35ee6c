/*
 * Builds the progress events of an update run and sends them to the window as JSON text. The four
 * factories share one helper that sets status, message and time, then add only the fields their
 * stage has. Those left unset stay empty optionals.
 */
#include "domains/admin/dependencies_update/models/progress_event.h"

#include <fmt/format.h>

#include "domains/admin/dependencies_update/models/records.h"
#include "platform/shell/events.h"

namespace halvo::dependencies_update {

namespace {

// `event_type` is not touched here; it keeps the default from its declaration.
UpdateProgressEvent event(const time::Clock& clock, UpdateStatus status, std::string message) {
  UpdateProgressEvent e;
  e.status = status;
  e.message = std::move(message);
  e.timestamp = unix_now(clock);
  return e;
}

}  // namespace

UpdateProgressEvent UpdateProgressEvent::started(const time::Clock& clock, std::uint64_t total) {
  auto e = event(clock, UpdateStatus::Started, fmt::format("Starting update of {} packages", total));
  e.progress = UpdateProgress{0, total, 0.0};
  return e;
}

UpdateProgressEvent UpdateProgressEvent::in_progress(const time::Clock& clock, std::uint64_t current, std::uint64_t total,
                                                     const std::string& package) {
  auto e = event(clock, UpdateStatus::InProgress, fmt::format("Updating package {}/{}: {}", current, total, package));
  // The test for 0 keeps NaN out of the event, and the casts come before the division because
  // integers would give 0 for any unfinished count. For 3 of 8 this gives 0.375 * 100 = 37.5.
  const double pct = total == 0 ? 0.0 : static_cast<double>(current) / static_cast<double>(total) * 100.0;
  e.progress = UpdateProgress{current, total, pct};
  e.current_package = package;
  return e;
}

UpdateProgressEvent UpdateProgressEvent::completed(const time::Clock& clock, std::uint64_t total, std::uint64_t updated,
                                                   std::uint64_t failed) {
  auto e = event(clock, UpdateStatus::Completed, fmt::format("Update completed: {} updated, {} failed", updated, failed));
  // Progress is full even when packages failed or `total` is 0; how the run went can be read only
  // from the message.
  e.progress = UpdateProgress{total, total, 100.0};
  return e;
}

UpdateProgressEvent UpdateProgressEvent::failed(const time::Clock& clock, const std::string& text) {
  return event(clock, UpdateStatus::Failed, text);
}

void emit_progress(const UpdateProgressEvent& e) { shell::emit(kUpdateProgressEvent, json::to_text(e)); }

}  // namespace halvo::dependencies_update

// Each line pairs with an extern record declaration in the header; a record added there needs its
// line here too.
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::UpdateProgress);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::UpdateProgressEvent);
