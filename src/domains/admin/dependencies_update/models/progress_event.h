#pragma once
// The payload of the "update-progress" event an update run sends: one when it
// starts, one before each package it works on one by one, one at the end, and
// one when it cannot start its work.
#include <cstdint>
#include <optional>
#include <string>

#include "support/json/json.h"

namespace halvo::time {
class Clock;
}

namespace halvo::dependencies_update {

enum class UpdateStatus { Started, InProgress, Completed, Failed };

struct UpdateProgress {
  std::uint64_t current = 0;
  std::uint64_t total = 0;
  double percentage = 0.0;
};

struct UpdateProgressEvent {
  std::string event_type = "update_progress";
  UpdateStatus status = UpdateStatus::Started;
  std::optional<std::string> message;
  std::optional<UpdateProgress> progress;
  std::optional<std::string> current_package;
  std::uint64_t timestamp = 0;

  // Each stamped with `clock`'s time in Unix seconds.
  static UpdateProgressEvent started(const time::Clock& clock, std::uint64_t total);
  static UpdateProgressEvent in_progress(const time::Clock& clock, std::uint64_t current, std::uint64_t total,
                                         const std::string& package);
  static UpdateProgressEvent completed(const time::Clock& clock, std::uint64_t total, std::uint64_t updated,
                                       std::uint64_t failed);
  static UpdateProgressEvent failed(const time::Clock& clock, const std::string& text);
};

inline constexpr const char* kUpdateProgressEvent = "update-progress";

// Sends the event to the window; a failure to send is dropped.
void emit_progress(const UpdateProgressEvent& event);

}  // namespace halvo::dependencies_update

template <>
struct halvo::json::EnumNames<halvo::dependencies_update::UpdateStatus> {
  using S = halvo::dependencies_update::UpdateStatus;
  static constexpr std::array<std::pair<S, std::string_view>, 4> values{
      {{S::Started, "Started"}, {S::InProgress, "InProgress"}, {S::Completed, "Completed"}, {S::Failed, "Failed"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, UpdateProgress, HALVO_FIELDS(current, total, percentage));

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, UpdateProgressEvent,
                            HALVO_FIELDS(event_type, status, message, progress, current_package, timestamp));
