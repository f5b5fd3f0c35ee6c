// The commands on the running session, mirrored to the sessions table.
#include <future>

#include "routine_fixture.h"

namespace halvo::lumen_day::test {
namespace {

using Json = json::Value;
using std::chrono::seconds;

TEST_F(RoutineCommands, AMorningRunFromStartToStop) {
  auto started = ok("start_morning_session");
  const std::string id = started["id"];
  EXPECT_EQ(started["session_type"], "morning");
  EXPECT_EQ(started["state"], "active");
  EXPECT_TRUE(started["end_time"].is_null());
  EXPECT_EQ(column(id, "state"), "active");
  EXPECT_EQ(column(id, "start_time = '2025-06-11T07:00:00Z'"), "t");
  EXPECT_EQ(ok("get_current_session")["id"], id);  // the manager carries the row's id

  // The table is asked first: its active row is named.
  EXPECT_EQ(call("start_morning_session").error(),
            "A session is already active in the database (ID: " + id +
                "). Please complete or stop the current session first.");
  for (auto step : {"meditation", "reading"}) EXPECT_EQ(ok("complete_step", {{"step", step}}), Json());
  EXPECT_EQ(column(id, "completed_steps::text"), R"(["Meditation", "Affirmations"])");
  EXPECT_EQ(call("complete_step", {{"step", "Meditation"}}).error(), "Invalid step");

  EXPECT_EQ(ok("pause_session"), Json());
  EXPECT_EQ(column(id, "state"), "paused");
  EXPECT_EQ(ok("resume_session"), Json());
  EXPECT_EQ(column(id, "state"), "active");

  auto stopped = ok("stop_session");
  EXPECT_EQ(stopped["state"], "cancelled");
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 0);
  EXPECT_EQ(rest->server().requests().back().header("Prefer"), "return=representation");
  EXPECT_EQ(call("stop_session").error(), "No active session to stop");
  for (auto name : {"complete_step", "pause_session", "resume_session", "get_session_progress"})
    EXPECT_EQ(call(name, {{"step", "meditation"}}).error(), "No active session") << name;
}

TEST_F(RoutineCommands, StartingClosesAnActiveRowOfTheOtherType) {
  const auto evening = seed("evening", "active", "2025-06-10T20:00:00Z");
  auto started = ok("start_morning_session");
  EXPECT_EQ(column(evening, "state"), "completed");
  EXPECT_EQ(column(evening, "end_time = '2025-06-11T07:00:00Z'"), "t");
  EXPECT_EQ(column(evening, "duration_seconds"), "39600");
  clock.advance(seconds(120));
  auto finished = ok("finish_session");
  EXPECT_EQ(finished["state"], "completed");
  EXPECT_EQ(finished["end_time"], "2025-06-11T07:02:00Z");
  const std::string id = started["id"];
  EXPECT_EQ(column(id, "state"), "completed");
  EXPECT_EQ(column(id, "duration_seconds"), "120");
  EXPECT_EQ(call("finish_session").error(), "No active session to complete");
}

TEST_F(RoutineCommands, TheManagersRefusalComesAfterTheOtherTypeIsClosed) {
  ASSERT_TRUE(manager->hold().start_session(SessionType::Evening));
  const auto morning = seed("morning", "active", "2025-06-11T06:00:00Z");
  EXPECT_EQ(call("start_evening_session").error(),
            "A session is already in progress. Please complete or stop the current session first.");
  EXPECT_EQ(column(morning, "state"), "completed");
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 1);
}

TEST_F(RoutineCommands, AFailedInsertTakesTheSessionBackOut) {
  rest->server().fail({.method = "POST", .path_prefix = "/rest/v1/sessions", .status = 503, .body = "down", .times = 1});
  EXPECT_EQ(call("start_evening_session").error(), "Failed to save session: 503 Service Unavailable - down");
  EXPECT_EQ(ok("get_current_session"), Json());
  EXPECT_TRUE(ok("start_evening_session").contains("id"));  // nothing left behind to refuse it
}

TEST_F(RoutineCommands, ConcurrentStartsLetExactlyOneThrough) {
  std::vector<std::future<Result<std::string>>> calls;
  for (int i = 0; i < 4; ++i)
    calls.push_back(std::async(std::launch::async, [this] { return call("start_evening_session"); }));
  int started = 0;
  for (auto& c : calls) {
    auto r = c.get();
    if (r) ++started;
    else EXPECT_TRUE(r.error().starts_with("A session is already")) << r.error();
  }
  EXPECT_EQ(started, 1);
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 1);
}

TEST_F(RoutineCommands, AnInsertAnswerWithoutRowsKeepsTheSessionsOwnId) {
  rest->server().fail({.method = "POST", .path_prefix = "/rest/v1/sessions", .status = 201, .body = "", .times = 1});
  auto started = ok("start_morning_session");
  EXPECT_EQ(started["id"], manager->hold().slot()->id->to_string());
}

TEST_F(RoutineCommands, FailedWritesKeepTheInMemoryChange) {
  ok("start_morning_session");
  rest->server().fail({.method = "PATCH", .status = 401, .times = 1});
  EXPECT_EQ(call("pause_session").error(), "Failed to update session: 401 Unauthorized");
  EXPECT_EQ(ok("get_current_session")["state"], "paused");
  rest->server().fail({.method = "DELETE", .status = 500, .body = "no", .times = 1});
  EXPECT_EQ(call("stop_session").error(), "Failed to delete session: 500 Internal Server Error - no");
  EXPECT_EQ(ok("get_current_session"), Json());
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 1);
}

TEST_F(RoutineCommands, ProgressStatusAndDuration) {
  EXPECT_EQ(ok("get_session_status"),
            Json::parse(R"({"has_active_session":false,"session":null,"progress":null,"duration_seconds":null})"));
  EXPECT_EQ(ok("get_session_duration"), Json());
  ok("start_morning_session");
  for (int wait : {60, 90}) {
    clock.advance(seconds(wait));
    ok("complete_step", {{"step", "visualization"}});
  }
  EXPECT_EQ(call("get_session_progress").value(),
            R"({"current_step":2,"total_steps":6,"completion_percentage":33.333336,"elapsed_time":150,)"
            R"("estimated_remaining":300})");
  auto status = ok("get_session_status");
  EXPECT_EQ(status["has_active_session"], true);
  EXPECT_EQ(status["duration_seconds"], 150);
  EXPECT_EQ(status["progress"]["estimated_remaining"], 300);
  EXPECT_EQ(status["session"]["completed_steps"], Json::parse(R"(["Meditation","Affirmations"])"));
  EXPECT_EQ(ok("get_session_duration"), 150);
}

TEST_F(RoutineCommands, LoadingTheActiveRow) {
  EXPECT_EQ(ok("has_active_session"), false);
  EXPECT_EQ(ok("load_active_session"), Json());
  const auto id = seed("evening", "active", "2025-06-10T20:00:00Z", "", R"(["EveningReflection","Bogus"])");
  EXPECT_EQ(ok("has_active_session"), true);
  auto loaded = ok("load_active_session");
  EXPECT_EQ(loaded["id"], id);
  EXPECT_EQ(loaded["completed_steps"], Json::parse(R"(["EveningReflection"])"));
  EXPECT_EQ(manager->hold().slot()->current_step, FlowStep::EveningReflection);
  EXPECT_EQ(ok("get_current_session")["id"], id);
  // A manager that holds a session keeps it; the answer is the table's.
  halvo::test::exec_sql(db, "UPDATE sessions SET id = gen_random_uuid()");
  EXPECT_NE(ok("load_active_session")["id"], id);
  EXPECT_EQ(ok("get_current_session")["id"], id);

  halvo::test::exec_sql(db, "UPDATE sessions SET state = 'archived'");
  EXPECT_EQ(ok("has_active_session"), false);
  halvo::test::exec_sql(db, "UPDATE sessions SET state = 'active', session_type = 'noon'");
  EXPECT_EQ(call("load_active_session").error(), "Invalid session type: noon");
  EXPECT_EQ(call("start_morning_session").error(),
            "Failed to check for active sessions in database: Invalid session type: noon");
}

TEST_F(RoutineCommands, WithoutSettingsOrServer) {
  rest.reset();
  EXPECT_EQ(ok("has_active_session"), false);  // unreachable: false, not an error
  halvo::test::ScopedDataDirs empty;
  EXPECT_EQ(call("has_active_session").error(), "Failed to get Supabase config: SUPABASE_URL fehlt");
  ok("get_current_session");
  ASSERT_TRUE(manager->hold().start_session(SessionType::Morning));
  EXPECT_EQ(call("complete_step", {{"step", "meditation"}}).error(), "Failed to get Supabase config: SUPABASE_URL fehlt");
  EXPECT_EQ(manager->hold().slot()->completed_steps.size(), 1u);
}

TEST_F(RoutineCommands, DebugSessionTypeAnswersTheTextOfAFreshEveningSession) {
  auto a = Json::parse(ok("debug_session_type").get<std::string>());
  auto b = Json::parse(ok("debug_session_type").get<std::string>());
  EXPECT_NE(a["id"], b["id"]);
  EXPECT_EQ(a["session_type"], "evening");
  EXPECT_EQ(a["state"], "active");
  EXPECT_EQ(a["completed_steps"], Json::array());
  EXPECT_TRUE(a["end_time"].is_null());
  EXPECT_EQ(ok("get_current_session"), Json());
}

}  // namespace
}  // namespace halvo::lumen_day::test
