// Session inputs, daily summaries, streak and dashboard figures, and the
// clean-up of duplicate active rows.
#include <fmt/format.h>

#include "domains/productivity/lumen_day/core/session_review.h"
#include "routine_fixture.h"
#include "support/time/calendar.h"
#include "support/time/format.h"

namespace halvo::lumen_day::test {
namespace {

using Json = json::Value;
using halvo::test::utc;
using halvo::test::ymd;

// Session inputs, daily summaries, streak and dashboard figures and the cancelling of surplus
// active sessions are exercised through the commands, with rows seeded in the database and the
// server's request log read afterwards. The log is cleared after seeding where requests are
// counted, so the counts belong to the command alone. The clock stands at 07:00 UTC on 11 June
// 2025, and the expected days, year limit and cancel times follow from it. One test calls the
// review functions directly on a list built in memory, newest session first.
constexpr const char* kSession = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST_F(RoutineCommands, InputsAreSavedWithTheCanonicalSessionIdAndListed) {
  // The id is given in capitals and braces; the body sent must hold the lower-case hyphenated
  // form, because the list query below compares ids as text.
  Json input{{"session_id", "{0F8FAD5B-D9CB-469F-A165-70867728950E}"}, {"step", "scribing"}, {"input_type", "text"},
             {"value", "Dankbar & froh"}, {"meta", nullptr}};
  EXPECT_EQ(commands.ok_json("save_session_input_cmd", {{"input", input}}), Json());
  // The whole body is compared, which shows that the null `meta` is left out rather than sent, and
  // that the ampersand is not escaped.
  EXPECT_EQ(rest->server().requests().back().body,
            fmt::format(R"({{"session_id":"{}","step":"scribing","input_type":"text","value":"Dankbar & froh"}})",
                        kSession));
  // In array form the first value is the input's own id and the second the session's. The listing
  // returns it second, after the input saved earlier.
  Json array = Json::array({"7b0c0f8e-2f7a-4b53-9d1e-0c8f6a1b2c3d", kSession, "scribing", "choice", "b",
                            Json{{"question", "Welche?"}}});
  EXPECT_EQ(commands.ok_json("save_session_input_cmd", {{"input", array}}), Json());
  auto listed = commands.ok_json("get_session_inputs_cmd", {{"sessionId", kSession}});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1]["id"], "7b0c0f8e-2f7a-4b53-9d1e-0c8f6a1b2c3d");
  EXPECT_EQ(listed[1]["meta"]["question"], "Welche?");
  EXPECT_EQ(commands.ok_json("get_session_inputs_cmd", {{"sessionId", "7B0C0F8E2F7A4B539D1E0C8F6A1B2C3D"}}),
            Json::array());
  // Unlike saving, listing checks the id but sends it as typed.
  EXPECT_EQ(rest->server().requests().back().raw_query, "session_id=eq.7B0C0F8E2F7A4B539D1E0C8F6A1B2C3D");
  // Both forms are valid UUIDs for the stored session, yet they find nothing: they go out
  // unchanged and the rows hold the canonical form.
  for (std::string id : {std::string("{") + kSession + "}", std::string("urn:uuid:") + kSession}) {
    EXPECT_EQ(commands.ok_json("get_session_inputs_cmd", {{"sessionId", id}}), Json::array()) << id;
    EXPECT_EQ(rest->server().requests().back().raw_query, "session_id=eq." + id);
  }

  // "abc" is all hex digits, so its length is the fault, while "xyz" is just as short but fails on
  // its first character. Characters count from 1 and groups from 0, so the 13-digit last group is
  // group 4.
  struct Case {
    std::string id;
    std::string error;
  } cases[] = {
      {"abc", "invalid length: expected length 32 for simple format, found 3"},
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"xyz", "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `x` at 1"},
      {"0f8fad5b-d9cb-469f-a165-70867728950ee", "invalid group length in group 4: expected 12, found 13"},
  };
  for (const auto& c : cases) {
    input["session_id"] = c.id;
    EXPECT_EQ(commands.error("save_session_input_cmd", {{"input", input}}), "Invalid session_id format: " + c.error);
    EXPECT_EQ(commands.error("get_session_inputs_cmd", {{"sessionId", c.id}}), "Invalid session_id format: " + c.error);
  }
  // In array form a null id is refused by the record reader, before the command's own "Invalid
  // session_id format" message could arise.
  array[0] = nullptr;
  EXPECT_NE(commands.error("save_session_input_cmd", {{"input", array}}).find("expected a UUID string"),
            std::string::npos);
  array[0] = "nope";
  EXPECT_NE(commands.error("save_session_input_cmd", {{"input", array}}).find("UUID parsing failed: "),
            std::string::npos);
  // A body sent with the fault is added to the error after a dash, as " - dup" here.
  rest->server().fail({.method = "POST", .status = 409, .body = "dup", .times = 1});
  input["session_id"] = kSession;
  EXPECT_EQ(commands.error("save_session_input_cmd", {{"input", input}}),
            "Failed to save session input: 409 Conflict - dup");
}

// Completed sessions on twelve days, a morning and an evening one on each,
// ending at 06:30 and 21:30 UTC (the local zone, far east, plays no part).
TEST_F(RoutineCommands, TheTenMostRecentDaysAreSummarisedWithTheirInputs) {
  // At ten hours ahead, a session ending at 21:30 UTC ends at 07:30 the next day. Grouping by
  // local date would move the evenings to the wrong day.
  clock.set_zone(time::Zone::fixed(std::chrono::hours(10)));
  std::vector<std::string> first_day_ids;
  for (int back = 0; back < 12; ++back) {
    const auto day = time::format_date(time::add_days(ymd(2025, 6, 11), -back));
    // Today gets a morning session alone, so the newest day shows the case without both.
    if (back == 0) {
      seed("morning", "completed", day + "T06:00:00Z", day + "T06:30:00Z");
      continue;
    }
    const auto m = seed("morning", "completed", day + "T06:00:00Z", day + "T06:30:00Z");
    const auto e = seed("evening", "completed", day + "T21:00:00Z", day + "T21:30:00Z");
    // Despite the name, these are the ids of yesterday's morning and evening sessions, the first
    // day that has both.
    if (back == 1) first_day_ids = {m, e};
  }
  // A second morning session yesterday: the one that started first is shown.
  seed("morning", "completed", "2025-06-10T08:00:00Z", "2025-06-10T08:30:00.5Z");
  // The input named 'second' is inserted first but has the later created_at, so insertion order
  // cannot pass for time order. Its question is a number, which is to come out as null.
  halvo::test::exec_sql(db, fmt::format("INSERT INTO session_inputs (session_id, step, input_type, value, meta, created_at) "
                                        "VALUES ('{0}', 's', 't', 'second', '{{\"question\": 5}}', now()),"
                                        " ('{0}', 's', 't', 'first', '{{\"question\": \"Warum?\"}}', now() - interval '1 minute')",
                                        first_day_ids[1]));
  rest->server().clear_requests();
  auto days = commands.ok_json("get_daily_session_summaries");
  ASSERT_EQ(days.size(), 10u);
  EXPECT_EQ(days[0]["date"], "2025-06-11");
  EXPECT_EQ(days[0]["date_display"], "Heute");
  EXPECT_EQ(days[0]["has_both_sessions"], false);
  EXPECT_TRUE(days[0]["evening_session"].is_null());
  EXPECT_EQ(days[1]["date_display"], "Gestern");
  EXPECT_EQ(days[1]["has_both_sessions"], true);
  // Yesterday has mornings starting at 06:00 and 08:00, and the sessions arrive newest first, so
  // taking the first one met would show the wrong session.
  EXPECT_EQ(days[1]["morning_session"]["session_id"], first_day_ids[0]);
  EXPECT_EQ(days[1]["morning_session"]["completed_at"], "2025-06-10T06:30:00+00:00");
  EXPECT_EQ(days[1]["evening_session"]["inputs"],
            Json::parse(R"([{"step":"s","input_type":"t","value":"first","question":"Warum?"},)"
                        R"({"step":"s","input_type":"t","value":"second","question":null}])"));
  EXPECT_EQ(days[2]["date_display"], "09. June");
  // Ten days back from 11 June, counting that day, end on 2 June; the seeded 1 June and 31 May are
  // dropped.
  EXPECT_EQ(days[9]["date"], "2025-06-02");
  // The sessions in one page (its total asked with it), then inputs only for the sessions of
  // the days kept (1 + 2 * 9 + 1).
  auto requests = rest->server().requests();
  // Today has one session, the nine other days two each, and yesterday one more. That extra
  // morning's inputs are fetched too, although it is not shown.
  EXPECT_EQ(requests.size(), 1u + 20u);
  // The window opens one year before the clock's present, to the minute and not at midnight.
  EXPECT_EQ(requests[0].raw_query,
            "state=eq.completed&start_time=gte.2024-06-11T07:00:00.000Z&order=start_time.desc");
  EXPECT_EQ(requests[0].header("Prefer"), "count=exact");
  EXPECT_TRUE(requests[1].raw_query.ends_with("&order=created_at.asc")) << requests[1].raw_query;
}

TEST_F(RoutineCommands, InputsThatCannotBeFetchedLeaveTheSessionListed) {
  seed("evening", "completed", "2025-06-11T05:00:00Z", "2025-06-11T05:10:00Z");
  // No `times` is given, so the fault stays in force. The summary survives without inputs, whereas
  // a failure on the sessions themselves, below, fails the whole call.
  rest->server().fail({.path_prefix = "/rest/v1/session_inputs", .status = 500});
  auto days = commands.ok_json("get_daily_session_summaries");
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0]["evening_session"]["inputs"], Json::array());
  rest->server().fail({.path_prefix = "/rest/v1/sessions", .status = 500, .body = "x"});
  EXPECT_EQ(commands.error("get_daily_session_summaries"),
            "Failed to get completed sessions: 500 Internal Server Error - x");
  EXPECT_EQ(commands.error("get_session_streak"), "Failed to get completed sessions: 500 Internal Server Error - x");
}

TEST_F(RoutineCommands, StreakAndDashboardFigures) {
  // At nine hours behind, 07:00 UTC is still 22:00 on 10 June, yet the last session is expected on
  // the 11th: the figures go by UTC days.
  clock.set_zone(time::Zone::fixed(std::chrono::hours(-9)));
  EXPECT_EQ(commands.ok_json("get_session_streak"), 0);
  // With no sessions the rate is 0.0 and the last date null. The text is compared whole, so the
  // order of the members is fixed as well.
  EXPECT_EQ(commands.ok("get_dashboard_stats"),
            R"({"current_streak":0,"total_sessions":0,"this_week_sessions":0,"completion_rate":0.0,)"
            R"("last_session_date":null,"next_goal_milestone":0,"sessions_until_milestone":0})");
  seed("morning", "completed", "2025-06-09T06:00:00Z", "2025-06-09T06:30:00Z");
  seed("evening", "completed", "2025-06-10T21:00:00Z", "2025-06-10T21:30:00Z");
  seed("morning", "completed", "2025-06-11T06:00:00Z", "2025-06-11T06:30:00Z");
  seed("evening", "active", "2025-06-11T06:40:00Z");
  // It starts one second before the year's window opens at 06:59:59 against 07:00:00. Start time
  // decides, so its later completion does not bring it in.
  seed("evening", "completed", "2024-06-11T06:59:59Z", "2024-06-11T07:30:00Z");  // beyond the year
  auto stats = commands.ok_json("get_dashboard_stats");
  // Three completed sessions out of four in the window make 75; the active one counts in the rate
  // but not in total_sessions.
  EXPECT_EQ(stats["completion_rate"], 75.0);
  EXPECT_EQ(stats["total_sessions"], 3);
  EXPECT_EQ(stats["this_week_sessions"], 3);
  EXPECT_EQ(stats["last_session_date"], "2025-06-11");
  // Today's evening session is still active, so today is not a full day, and a streak starts from
  // today.
  EXPECT_EQ(stats["current_streak"], 0);
  seed("evening", "completed", "2025-06-11T23:30:00Z", "2025-06-11T23:45:00Z");
  // With the evening completed today counts, and the streak stops at 10 June, which has no morning
  // session.
  EXPECT_EQ(commands.ok_json("get_session_streak"), 1);
}

TEST(SessionReview, StreakWeekAndRate) {
  time::TestClock clock(utc(2025, 6, 15, 12, 0, 0));  // a Sunday
  std::vector<Session> sessions;
  auto add = [&](SessionType type, time::Instant start) {
    Session s = new_session(type, clock);
    s.start_time = start;
    // Inserted at the front, so that adding from old to new leaves the list newest first, the
    // order in which the REST query returns sessions.
    sessions.insert(sessions.begin(), s);
  };
  for (int back = 5; back >= 0; --back) {
    const auto day = time::add_days(ymd(2025, 6, 15), -back);
    add(SessionType::Morning, time::at_utc(day, {6, 0, 0, 0}));
    // 10 June gets no evening, so the streak back from the 15th covers the 11th to the 15th and is
    // 5.
    if (back != 5) add(SessionType::Evening, time::at_utc(day, {23, 30, 0, 0}));
  }
  // A second morning on one day raises the total but not the streak.
  add(SessionType::Morning, time::at_utc(ymd(2025, 6, 15), {7, 0, 0, 0}));
  EXPECT_EQ(session_streak(sessions, ymd(2025, 6, 15)), 5u);
  // The third argument caps the count: five full days give 3.
  EXPECT_EQ(session_streak(sessions, ymd(2025, 6, 15), 3), 3u);
  // A day without sessions gives 0 at once; the full days before it do not count.
  EXPECT_EQ(session_streak(sessions, ymd(2025, 6, 16)), 0u);
  auto stats = session_stats(sessions, ymd(2025, 6, 15));
  // Six mornings, five evenings and the extra morning.
  EXPECT_EQ(stats.total_sessions, 12);
  EXPECT_EQ(stats.this_week_sessions, 12);  // Monday 9 June to today
  EXPECT_EQ(stats.completion_rate, 100.0);
  EXPECT_EQ(session_stats(sessions, ymd(2025, 6, 16)).this_week_sessions, 0);  // a Monday: a new week
}

TEST_F(RoutineCommands, DuplicateActiveRowsAreCancelledButTheNewest) {
  EXPECT_EQ(commands.ok_json("cleanup_duplicate_sessions"), Json());
  const auto newest = seed("morning", "active", "2025-06-11T08:00:00Z");
  EXPECT_EQ(commands.ok_json("cleanup_duplicate_sessions"), Json());
  // An evening session among mornings: one session stays active across both types, not one for
  // each.
  const auto middle = seed("evening", "active", "2025-06-11T07:00:00Z");
  const auto oldest = seed("morning", "active", "2025-06-11T06:00:00Z");
  rest->server().clear_requests();
  EXPECT_EQ(commands.ok_json("cleanup_duplicate_sessions"), Json());
  EXPECT_EQ(column(newest, "state"), "active");
  for (const auto& id : {middle, oldest}) {
    EXPECT_EQ(column(id, "state"), "cancelled");
    // The comparison is made in SQL and comes back as "t", so the database's way of printing times
    // does not matter.
    EXPECT_EQ(column(id, "completed_at = '2025-06-11T07:00:00Z'"), "t");
  }
  // The active rows in one page (its total asked with it), then one cancel a row.
  auto requests = rest->server().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].raw_query, "state=eq.active&order=start_time.desc");
  EXPECT_EQ(requests[0].header("Prefer"), "count=exact");
  EXPECT_EQ(requests[1].body, R"({"state":"cancelled","completed_at":"2025-06-11T07:00:00Z"})");
  // The cancels go from newer to older, so the last request is for the oldest row.
  EXPECT_EQ(requests[2].raw_query, "id=eq." + oldest);

  // A refused cancel does not stop the others; the call names what stayed active.
  halvo::test::exec_sql(db, "UPDATE sessions SET state = 'active'");
  // The one failing PATCH is the first sent, which by that order is the cancel of `middle`.
  rest->server().fail({.method = "PATCH", .status = 400, .times = 1});
  EXPECT_EQ(commands.error("cleanup_duplicate_sessions"),
            "Failed to cancel duplicate sessions: " + middle + " (400 Bad Request)");
  EXPECT_EQ(column(middle, "state"), "active");
  EXPECT_EQ(column(oldest, "state"), "cancelled");
}

}  // namespace
}  // namespace halvo::lumen_day::test
