#pragma once
// A routine session: one run of the morning or the evening routine, a fixed
// flow of steps worked through one after another with a timer per step.
//
// Written form (every answer that carries a session): {"id" (left out when
// none), "session_type", "state", "completed_steps", "start_time", "end_time"
// (null when none)}; timestamps in UTC ending in "Z" with 0, 3, 6 or 9
// fraction digits. The current step and the timers are not written.
// Read form: all eight fields, "id" and "end_time" optional, or an array of
// the eight values in field order.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.h"
#include "support/time/clock.h"
#include "support/time/types.h"
#include "support/uuid.h"

namespace halvo::lumen_day {

enum class SessionType { Morning, Evening };
enum class SessionState { Active, Paused, Completed, Cancelled };
enum class FlowStep {
  Meditation,
  Affirmations,
  Visualization,
  Exercise,
  Reading,
  Scribing,
  EveningReflection,
  EveningAffirmations,
  JournalQuestions,
  EveningMeditation,
};

struct StepTimer {
  FlowStep step = FlowStep::Meditation;
  time::Instant start_time{};
  std::optional<time::Instant> end_time;
  std::optional<std::int64_t> duration_seconds;

  bool operator==(const StepTimer&) const = default;
};

struct Session {
  std::optional<uuid::Uuid> id;
  SessionType session_type = SessionType::Morning;
  SessionState state = SessionState::Active;
  FlowStep current_step = FlowStep::Meditation;
  std::vector<FlowStep> completed_steps;
  time::Instant start_time{};
  std::optional<time::Instant> end_time;
  std::vector<StepTimer> step_timers;

  bool operator==(const Session&) const = default;
};

// The ordered steps of a routine: six in the morning, four in the evening.
std::span<const FlowStep> flow_of(SessionType type);

// Text forms: "morning"/"evening", "active".."cancelled", the step's name.
std::string_view type_text(SessionType type);
std::string_view state_text(SessionState state);
std::string_view step_text(FlowStep step);
std::optional<SessionType> type_from_text(std::string_view text);
std::optional<SessionState> state_from_text(std::string_view text);
std::optional<FlowStep> step_from_text(std::string_view text);

// Active, on the first step of the flow, with a new random id, started now; no timer.
Session new_session(SessionType type, const time::Clock& clock);

// Closes the first open timer of `step`, appends `step` to the completed
// steps and moves the current step one place along the flow (opening its
// timer), unless the current step is the flow's last or not in it.
void complete_session_step(Session& session, FlowStep step, const time::Clock& clock);

// Completed, ended now, and the first open timer of the current step closed.
void mark_session_completed(Session& session, const time::Clock& clock);

// Whole seconds from the start to the end, or to now while there is none,
// truncated toward zero.
std::int64_t session_elapsed_seconds(const Session& session, const time::Clock& clock);

// Whole seconds from `from` to `to`, truncated toward zero.
std::int64_t whole_seconds(time::Instant from, time::Instant to);

// The written form.
std::string write_session(const Session& session);

// Field readers and writers shared by the routine records: UUID text
// ("UUID parsing failed: ..."; other kinds "expected a UUID string") and
// RFC 3339 instants with any offset, held in UTC and written with "Z".
Result<uuid::Uuid> read_uuid_field(const json::Value& v);
Result<std::optional<uuid::Uuid>> read_optional_uuid_field(const json::Value& v);
json::Value uuid_field_value(const uuid::Uuid& id);
json::Value optional_uuid_field_value(const std::optional<uuid::Uuid>& id);
Result<time::Instant> read_instant_field(const json::Value& v);
Result<std::optional<time::Instant>> read_optional_instant_field(const json::Value& v);
json::Value instant_field_value(const time::Instant& t);
json::Value optional_instant_field_value(const std::optional<time::Instant>& t);

// A time field of a routine record, read and written as above.
template <class C>
constexpr json::Field<C, time::Instant> instant_field(std::string_view key, time::Instant C::*member) {
  return json::field(key, member).read_with(&read_instant_field).write_with(&instant_field_value);
}
template <class C>
constexpr json::Field<C, std::optional<time::Instant>> optional_instant_field(std::string_view key,
                                                                              std::optional<time::Instant> C::*member) {
  return json::field(key, member).read_with(&read_optional_instant_field).write_with(&optional_instant_field_value);
}

}  // namespace halvo::lumen_day

template <>
struct halvo::json::EnumNames<halvo::lumen_day::SessionType> {
  using E = halvo::lumen_day::SessionType;
  static constexpr std::array<std::pair<E, std::string_view>, 2> values{
      {{E::Morning, "morning"}, {E::Evening, "evening"}}};
};

template <>
struct halvo::json::EnumNames<halvo::lumen_day::SessionState> {
  using E = halvo::lumen_day::SessionState;
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Active, "active"}, {E::Paused, "paused"}, {E::Completed, "completed"}, {E::Cancelled, "cancelled"}}};
};

template <>
struct halvo::json::EnumNames<halvo::lumen_day::FlowStep> {
  using E = halvo::lumen_day::FlowStep;
  static constexpr std::array<std::pair<E, std::string_view>, 10> values{{
      {E::Meditation, "Meditation"},
      {E::Affirmations, "Affirmations"},
      {E::Visualization, "Visualization"},
      {E::Exercise, "Exercise"},
      {E::Reading, "Reading"},
      {E::Scribing, "Scribing"},
      {E::EveningReflection, "EveningReflection"},
      {E::EveningAffirmations, "EveningAffirmations"},
      {E::JournalQuestions, "JournalQuestions"},
      {E::EveningMeditation, "EveningMeditation"},
  }};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, StepTimer, HALVO_FIELDS(step),
                            halvo::lumen_day::instant_field("start_time", &C::start_time),
                            halvo::lumen_day::optional_instant_field("end_time", &C::end_time),
                            HALVO_FIELDS(duration_seconds));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, Session,
                            field("id", &C::id)
                                .read_with(&halvo::lumen_day::read_optional_uuid_field)
                                .write_with(&halvo::lumen_day::optional_uuid_field_value)
                                .skip_if_none(),
                            HALVO_FIELDS(session_type, state, current_step, completed_steps),
                            halvo::lumen_day::instant_field("start_time", &C::start_time),
                            halvo::lumen_day::optional_instant_field("end_time", &C::end_time),
                            HALVO_FIELDS(step_timers));
