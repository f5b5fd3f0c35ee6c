/*
 * Answers the look-back commands from rows fetched anew on each call and clears surplus active
 * rows. The summaries, streak and stats all start from completed_sessions and hand its rows to
 * calculations that receive today's UTC date. The summaries also keep the client, because each
 * session shown needs a further request for its inputs. The clean-up reads active rows instead and
 * patches them one by one.
 */
#include "domains/productivity/lumen_day/commands/review_handlers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "domains/productivity/lumen_day/backend/session_inputs.h"
#include "domains/productivity/lumen_day/backend/session_rows.h"
#include "domains/productivity/lumen_day/core/session_review.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "support/result.h"
#include "support/time/calendar.h"
#include "support/time/format.h"

namespace halvo::lumen_day {
namespace {

using OJson = json::OrderedValue;

// A caller that needs more requests passes `keep` and receives the client used here. It is filled
// only after the fetch succeeded, so on failure *keep is left as it was.
Result<std::vector<Session>> completed_sessions(const Outside& outside, std::optional<SupabaseClient>* keep = nullptr) {
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  HALVO_ASSIGN_OR_RETURN(auto sessions, get_completed_sessions_since(client, outside.time()));
  if (keep) *keep = std::move(client);
  return sessions;
}

// The question the front end stored with an input, if it did.
OJson question_of(const SessionInput& input) {
  // Missing meta, meta that is not an object, and a question that is not a string all give null.
  if (input.meta && input.meta->is_object()) {
    auto it = input.meta->find("question");
    if (it != input.meta->end() && it->is_string()) return it->get<std::string>();
  }
  return nullptr;
}

// A session's summary; inputs that cannot be fetched leave the list empty.
OJson session_summary(const SupabaseClient& client, const Session& s) {
  auto inputs = OJson::array();
  if (s.id) {
    if (auto fetched = get_ordered_session_inputs(client, *s.id)) {
      for (const auto& in : *fetched)
        inputs.push_back(
            OJson{{"step", in.step}, {"input_type", in.input_type}, {"value", in.value}, {"question", question_of(in)}});
    }
  }
  // end_time is read without a check, so only sessions that have ended may be passed in; the
  // callers' rows come from completed_sessions.
  return OJson{{"session_id", s.id ? OJson(s.id->to_string()) : OJson(nullptr)},
               {"session_type", type_text(s.session_type)},
               {"completed_at", time::to_rfc3339(*s.end_time)},
               {"inputs", std::move(inputs)}};
}

constexpr std::uint32_t kStreakDays = 365;

}  // namespace

Result<std::string> get_daily_session_summaries(const Outside& outside, shell::App&) {
  const time::Clock& clock = outside.time();
  std::optional<SupabaseClient> client;
  HALVO_ASSIGN_OR_RETURN(auto sessions, completed_sessions(outside, &client));
  const auto today = time::today_utc(clock);
  auto out = OJson::array();
  // The days hold pointers to sessions, so `sessions` must stay unchanged until the loop is done.
  for (const auto& day : summary_days(sessions)) {
    OJson morning = nullptr, evening = nullptr;
    // Every type other than Evening fills the morning slot, and a later session replaces an
    // earlier one in the same slot. Two morning sessions and no evening one therefore show the
    // second, with has_both_sessions false.
    for (const Session* s : day.sessions)
      (s->session_type == SessionType::Evening ? evening : morning) = session_summary(*client, *s);
    // Worked out before the two summaries are moved into the row below.
    const bool both = !morning.is_null() && !evening.is_null();
    out.push_back(OJson{{"date", time::format_date(day.date)},
                        {"date_display", date_display(day.date, today)},
                        {"morning_session", std::move(morning)},
                        {"evening_session", std::move(evening)},
                        {"has_both_sessions", both}});
  }
  return json::write(out);
}

Result<std::string> get_session_streak(const Outside& outside, shell::App&) {
  const time::Clock& clock = outside.time();
  HALVO_ASSIGN_OR_RETURN(auto sessions, completed_sessions(outside));
  // A bare decimal number is already valid JSON, so no further encoding is needed.
  return std::to_string(session_streak(sessions, time::today_utc(clock), kStreakDays));
}

Result<std::string> get_dashboard_stats(const Outside& outside, shell::App&) {
  const time::Clock& clock = outside.time();
  HALVO_ASSIGN_OR_RETURN(auto sessions, completed_sessions(outside));
  return json::to_text(session_stats(sessions, time::today_utc(clock)));
}

Result<std::string> cleanup_duplicate_sessions(const Outside& outside, shell::App&) {
  const time::Clock& clock = outside.time();
  HALVO_ASSIGN_OR_RETURN(auto client, new_supabase_client(outside));
  // Newest first is what makes row 0 the one to keep.
  HALVO_ASSIGN_OR_RETURN(auto text, 
      read_all_rows(client, "/sessions?state=eq.active&order=start_time.desc", "Failed to get active sessions: "));
  auto rows = json::from_text<std::vector<SupabaseSession>>(text);
  if (!rows) return fail(http::decode_error(rows.error()));
  std::vector<std::string> refused;
  // Starts at 1: of rows A, B and C, A stays and B and C are cancelled. With no row or a single
  // one the loop does nothing and the command succeeds.
  for (std::size_t i = 1; i < rows->size(); ++i) {
    auto id = uuid::parse((*rows)[i].id);
    if (!id) continue;
    OJson update{{"state", "cancelled"}, {"completed_at", time::to_rfc3339_z(clock.now())}};
    // A request that cannot be sent ends the command here, and cancels already made stay in
    // effect. Only a refusal answered by the service is collected.
    HALVO_ASSIGN_OR_RETURN(auto cancel, client.rest.send(client.rest.patch("/sessions?id=eq." + id->to_string(), json::write(update))));
    if (!cancel.success()) refused.push_back(fmt::format("{} ({})", id->to_string(), http::status_text(cancel.status)));
  }
  if (!refused.empty()) return fail("Failed to cancel duplicate sessions: " + fmt::format("{}", fmt::join(refused, ", ")));
  return shell::answer();
}

}  // namespace halvo::lumen_day
