/*
 * Holds the step order of each routine and moves a session through it. A new session stands on the
 * first step of its flow; completing a step closes its timer and opens one for the next, and
 * finishing the session closes whatever timer the current step still has open. The rest converts
 * enums, ids and instants to and from text or JSON, with the optional forms built on the plain
 * ones.
 */
#include "domains/productivity/lumen_day/models/session.h"

#include <algorithm>
#include <chrono>

#include "support/json/without.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::lumen_day {
namespace {

// A step appears once per flow, which lets a search by step find its one position. Visualization
// belongs to both flows, so the session type must choose which to search.
constexpr FlowStep kMorning[] = {FlowStep::Meditation, FlowStep::Affirmations, FlowStep::Visualization,
                                 FlowStep::Exercise,   FlowStep::Reading,      FlowStep::Scribing};
constexpr FlowStep kEvening[] = {FlowStep::EveningReflection, FlowStep::EveningAffirmations, FlowStep::Visualization,
                                 FlowStep::EveningMeditation};

template <class E>
std::string_view name_of(E e) {
  for (const auto& [v, n] : json::EnumNames<E>::values)
    if (v == e) return n;
  // A value without a table entry gives an empty view.
  return {};
}

template <class E>
std::optional<E> value_of(std::string_view text) {
  for (const auto& [v, n] : json::EnumNames<E>::values)
    if (n == text) return v;
  return std::nullopt;
}

// The first open timer of `step`, closed at `now`.
void close_timer(Session& s, FlowStep step, time::Instant now) {
  auto it = std::find_if(s.step_timers.begin(), s.step_timers.end(),
                         [&](const StepTimer& t) { return t.step == step && !t.end_time; });
  // Without an open timer nothing changes, so a duration already recorded is kept.
  if (it == s.step_timers.end()) return;
  it->end_time = now;
  it->duration_seconds = whole_seconds(it->start_time, now);
}

}  // namespace

std::span<const FlowStep> flow_of(SessionType type) {
  if (type == SessionType::Evening) return kEvening;
  return kMorning;
}

std::string_view type_text(SessionType type) { return name_of(type); }
std::string_view state_text(SessionState state) { return name_of(state); }
std::string_view step_text(FlowStep step) { return name_of(step); }
std::optional<SessionType> type_from_text(std::string_view text) { return value_of<SessionType>(text); }
std::optional<SessionState> state_from_text(std::string_view text) { return value_of<SessionState>(text); }
std::optional<FlowStep> step_from_text(std::string_view text) { return value_of<FlowStep>(text); }

Session new_session(SessionType type, const time::Clock& clock) {
  Session s;
  s.id = uuid::new_v4();
  s.session_type = type;
  s.state = SessionState::Active;
  // Relies on each flow having at least one step.
  s.current_step = flow_of(type).front();
  s.start_time = clock.now();
  return s;
}

// The completion is recorded for `step`, but the advance starts from current_step. In a morning
// session standing on Meditation, completing it moves to Affirmations and opens that timer.
void complete_session_step(Session& session, FlowStep step, const time::Clock& clock) {
  close_timer(session, step, clock.now());
  session.completed_steps.push_back(step);
  auto flow = flow_of(session.session_type);
  auto at = std::find(flow.begin(), flow.end(), session.current_step);
  // On the last step current_step stays where it is and no timer is opened; the session remains
  // Active until it is marked completed.
  if (at == flow.end() || at + 1 == flow.end()) return;
  session.current_step = *(at + 1);
  session.step_timers.push_back(StepTimer{session.current_step, clock.now(), std::nullopt, std::nullopt});
}

void mark_session_completed(Session& session, const time::Clock& clock) {
  session.state = SessionState::Completed;
  session.end_time = clock.now();
  // After the last step was completed its timer is already closed, and this does nothing.
  close_timer(session, session.current_step, clock.now());
}

// Fractions are cut toward zero, so 59.9 seconds count as 59.
std::int64_t whole_seconds(time::Instant from, time::Instant to) {
  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(to - from).count());
}

// An ended session gives a fixed length, a running one grows with the clock.
std::int64_t session_elapsed_seconds(const Session& session, const time::Clock& clock) {
  return whole_seconds(session.start_time, session.end_time ? *session.end_time : clock.now());
}

// The current step and the timers are left out, so they can't be restored from this text.
std::string write_session(const Session& session) {
  return json::to_text_without(session, {"current_step", "step_timers"});
}

// A wrong JSON type and a malformed id fail with different messages; the parser's error is kept
// behind the prefix.
Result<uuid::Uuid> read_uuid_field(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a UUID string"));
  auto id = uuid::parse(v.get_ref<const std::string&>());
  if (!id) return fail(id.error().context("UUID parsing failed: "));
  return *id;
}

// Only JSON null means no id. An empty or malformed string goes to the strict reader instead of
// being taken as absent.
Result<std::optional<uuid::Uuid>> read_optional_uuid_field(const json::Value& v) {
  if (v.is_null()) return std::optional<uuid::Uuid>{};
  HALVO_ASSIGN_OR_RETURN(auto id, read_uuid_field(v));
  return std::optional<uuid::Uuid>(id);
}

json::Value uuid_field_value(const uuid::Uuid& id) { return json::Value(id.to_string()); }

json::Value optional_uuid_field_value(const std::optional<uuid::Uuid>& id) {
  return id ? uuid_field_value(*id) : json::Value();
}

Result<time::Instant> read_instant_field(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a formatted date and time string"));
  HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339(v.get_ref<const std::string&>()));
  return t.instant;
}

// Null reads as no instant, and the writer below turns no instant back into null.
Result<std::optional<time::Instant>> read_optional_instant_field(const json::Value& v) {
  if (v.is_null()) return std::optional<time::Instant>{};
  HALVO_ASSIGN_OR_RETURN(auto t, read_instant_field(v));
  return std::optional<time::Instant>(t);
}

json::Value instant_field_value(const time::Instant& t) { return json::Value(time::to_rfc3339_z(t)); }

json::Value optional_instant_field_value(const std::optional<time::Instant>& t) {
  return t ? instant_field_value(*t) : json::Value();
}

}  // namespace halvo::lumen_day

HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::StepTimer);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::Session);
