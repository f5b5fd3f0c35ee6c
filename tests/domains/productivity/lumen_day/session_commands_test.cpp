// The commands on the running session, mirrored to the sessions table.
#include <gmock/gmock.h>

#include <future>

#include "routine_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::lumen_day::test {
namespace {

using Json = json::Value;
using std::chrono::seconds;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The routine's requests go through the room's HTTP client, never the process's: a room
// built with one that refuses reaches nothing, though the stored settings name a live server.
TEST_F(RoutineCommands, RequestsGoThroughTheRoomsClient) {
  // The fixture's own server is running and its address is stored, so only the client handed to
  // this second harness can keep the commands away from it.
  halvo::test::CommandHarness refused{halvo::test::outside(), {register_routine_commands}};
  refused.app().manage(manager);
  EXPECT_EQ(refused.ok("has_active_session"), "false");  // a failed look answers no
  EXPECT_THAT(refused.error("get_session_streak"), HasSubstr("Connection refused"));
  EXPECT_THAT(refused.error("get_session_inputs_cmd", {{"sessionId", "7b0c0f8e-2f7a-4b53-9d1e-0c8f6a1b2c3d"}}),
              HasSubstr("Connection refused"));
  EXPECT_THAT(refused.error("start_morning_session"), HasSubstr("Connection refused"));
  // SetUp empties the tables through the database URL and not over HTTP, so a single request
  // counted here would have come from one of the commands above.
  EXPECT_EQ(rest->server().requests().size(), 0u);
}

// After each command the row is read back by SQL and compared with the answer, so the table and
// the manager are shown to move together through start, steps, pause, resume and stop.
TEST_F(RoutineCommands, AMorningRunFromStartToStop) {
  auto started = commands.ok_json("start_morning_session");
  const std::string id = started["id"];
  EXPECT_EQ(started["session_type"], "morning");
  EXPECT_EQ(started["state"], "active");
  EXPECT_TRUE(started["end_time"].is_null());
  EXPECT_EQ(column(id, "state"), "active");
  // The comparison is made inside PostgreSQL, which answers "t" for equal instants. Reading the
  // column as text would tie the test to the time zone the connection prints in.
  EXPECT_EQ(column(id, "start_time = '2025-06-11T07:00:00Z'"), "t");
  EXPECT_EQ(commands.ok_json("get_current_session")["id"], id);  // the manager carries the row's id

  // The table is asked first: its active row is named.
  EXPECT_EQ(commands.error("start_morning_session"), "A session is already active in the database (ID: " + id +
                                                         "). Please complete or stop the current session first.");
  // The name sent is checked but does not choose what is recorded: the manager's current step is
  // completed each time. "meditation" and then "reading" therefore leave Meditation and
  // Affirmations, the first two steps of the morning flow.
  for (auto step : {"meditation", "reading"}) EXPECT_EQ(commands.ok_json("complete_step", {{"step", step}}), Json());
  EXPECT_EQ(column(id, "completed_steps::text"), R"(["Meditation", "Affirmations"])");
  // Names are accepted in lower case only; the capitalised form stored in the table is refused as
  // input.
  EXPECT_EQ(commands.error("complete_step", {{"step", "Meditation"}}), "Invalid step");

  EXPECT_EQ(commands.ok_json("pause_session"), Json());
  EXPECT_EQ(column(id, "state"), "paused");
  EXPECT_EQ(commands.ok_json("resume_session"), Json());
  EXPECT_EQ(column(id, "state"), "active");

  auto stopped = commands.ok_json("stop_session");
  EXPECT_EQ(stopped["state"], "cancelled");
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 0);
  // The row count above goes straight to the database, so the last request the server saw still
  // belongs to stop_session. Another command placed before this line would change what back()
  // returns.
  EXPECT_EQ(rest->server().requests().back().header("Prefer"), "return=representation");
  EXPECT_EQ(commands.error("stop_session"), "No active session to stop");
  // The step passed along is a valid one, so complete_step is refused for the missing session and
  // not for its argument.
  for (auto name : {"complete_step", "pause_session", "resume_session", "get_session_progress"})
    EXPECT_EQ(commands.error(name, {{"step", "meditation"}}), "No active session") << name;
}

TEST_F(RoutineCommands, StartingClosesAnActiveRowOfTheOtherType) {
  const auto evening = seed("evening", "active", "2025-06-10T20:00:00Z");
  auto started = commands.ok_json("start_morning_session");
  EXPECT_EQ(column(evening, "state"), "completed");
  EXPECT_EQ(column(evening, "end_time = '2025-06-11T07:00:00Z'"), "t");
  // From 20:00 on the 10th to 07:00 on the 11th is 11 hours, and 11 * 3600 = 39600 seconds. The
  // closed row ends at the test clock's time, not at the real one.
  EXPECT_EQ(column(evening, "duration_seconds"), "39600");
  clock.advance(seconds(120));
  auto finished = commands.ok_json("finish_session");
  EXPECT_EQ(finished["state"], "completed");
  EXPECT_EQ(finished["end_time"], "2025-06-11T07:02:00Z");
  const std::string id = started["id"];
  EXPECT_EQ(column(id, "state"), "completed");
  EXPECT_EQ(column(id, "duration_seconds"), "120");
  // Finishing empties the manager, so a second finish has nothing to complete even though the row
  // is still in the table.
  EXPECT_EQ(commands.error("finish_session"), "No active session to complete");
}

TEST_F(RoutineCommands, TheManagersRefusalComesAfterTheOtherTypeIsClosed) {
  // Starting on the manager directly writes no row. The table check for an active evening session
  // then finds nothing, and the refusal has to come from the manager, with its own wording.
  ASSERT_TRUE(manager->hold().start_session(SessionType::Evening));
  const auto morning = seed("morning", "active", "2025-06-11T06:00:00Z");
  EXPECT_EQ(commands.error("start_evening_session"),
            "A session is already in progress. Please complete or stop the current session first.");
  // The morning row was closed before the manager was asked, and the refusal does not reopen it.
  // The count of one shows that no evening row was inserted.
  EXPECT_EQ(column(morning, "state"), "completed");
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 1);
}

TEST_F(RoutineCommands, AFailedInsertTakesTheSessionBackOut) {
  // Only the POST is made to fail, so the lookup before the insert still succeeds. With times = 1
  // the second start below meets a working server again.
  rest->server().fail({.method = "POST", .path_prefix = "/rest/v1/sessions", .status = 503, .body = "down", .times = 1});
  EXPECT_EQ(commands.error("start_evening_session"), "Failed to save session: 503 Service Unavailable - down");
  EXPECT_EQ(commands.ok_json("get_current_session"), Json());
  EXPECT_TRUE(commands.ok_json("start_evening_session").contains("id"));  // nothing left behind to refuse it
}

TEST_F(RoutineCommands, ConcurrentStartsLetExactlyOneThrough) {
  // Each start gets a thread of its own through std::launch::async, and all four share one harness
  // and one manager.
  std::vector<std::future<Result<std::string>>> calls;
  for (int i = 0; i < 4; ++i)
    calls.push_back(std::async(std::launch::async, [this] { return commands.invoke("start_evening_session"); }));
  int started = 0;
  for (auto& c : calls) {
    auto r = c.get();
    // A losing call may be stopped by the table ("already active in the database") or by the
    // manager ("already in progress"), depending on timing. The shared beginning of both messages
    // is all that can be relied on.
    if (r) ++started;
    else
      EXPECT_THAT(r, HasError(StartsWith("A session is already")));
  }
  EXPECT_EQ(started, 1);
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 1);
}

TEST_F(RoutineCommands, AnInsertAnswerWithoutRowsKeepsTheSessionsOwnId) {
  // A 201 with an empty body reports success but names no row. The answer then carries the id the
  // manager's session already had.
  rest->server().fail({.method = "POST", .path_prefix = "/rest/v1/sessions", .status = 201, .body = "", .times = 1});
  auto started = commands.ok_json("start_morning_session");
  EXPECT_EQ(started["id"], manager->hold().slot()->id->to_string());
}

TEST_F(RoutineCommands, FailedWritesKeepTheInMemoryChange) {
  commands.ok_json("start_morning_session");
  // No body is given, so the error text ends after the status. The DELETE below has the body "no",
  // which is appended after a dash.
  rest->server().fail({.method = "PATCH", .status = 401, .times = 1});
  EXPECT_EQ(commands.error("pause_session"), "Failed to update session: 401 Unauthorized");
  // The manager is changed before the row is written, and a failed write does not undo it: the
  // session is paused in memory although the command reported an error.
  EXPECT_EQ(commands.ok_json("get_current_session")["state"], "paused");
  rest->server().fail({.method = "DELETE", .status = 500, .body = "no", .times = 1});
  EXPECT_EQ(commands.error("stop_session"), "Failed to delete session: 500 Internal Server Error - no");
  EXPECT_EQ(commands.ok_json("get_current_session"), Json());
  // The same order applies to stopping: the manager is already empty, while the row whose deletion
  // failed is still there.
  EXPECT_EQ(halvo::test::count_rows(db, "sessions"), 1);
}

TEST_F(RoutineCommands, ProgressStatusAndDuration) {
  EXPECT_EQ(commands.ok_json("get_session_status"),
            Json::parse(R"({"has_active_session":false,"session":null,"progress":null,"duration_seconds":null})"));
  EXPECT_EQ(commands.ok_json("get_session_duration"), Json());
  commands.ok_json("start_morning_session");
  // The waits add up to 150 seconds over two closed timers, an average of 75. Four of the six
  // steps are left, so the estimate is 4 * 75 = 300. Sending the same step name twice still
  // completes two different steps.
  for (int wait : {60, 90}) {
    clock.advance(seconds(wait));
    commands.ok_json("complete_step", {{"step", "visualization"}});
  }
  // The raw text is compared, which also pins the order of the keys and the single-precision
  // digits of 2 / 6 * 100.
  EXPECT_EQ(commands.ok("get_session_progress"),
            R"({"current_step":2,"total_steps":6,"completion_percentage":33.333336,"elapsed_time":150,)"
            R"("estimated_remaining":300})");
  auto status = commands.ok_json("get_session_status");
  EXPECT_EQ(status["has_active_session"], true);
  EXPECT_EQ(status["duration_seconds"], 150);
  EXPECT_EQ(status["progress"]["estimated_remaining"], 300);
  EXPECT_EQ(status["session"]["completed_steps"], Json::parse(R"(["Meditation","Affirmations"])"));
  EXPECT_EQ(commands.ok_json("get_session_duration"), 150);
}

TEST_F(RoutineCommands, LoadingTheActiveRow) {
  EXPECT_EQ(commands.ok_json("has_active_session"), false);
  EXPECT_EQ(commands.ok_json("load_active_session"), Json());
  const auto id = seed("evening", "active", "2025-06-10T20:00:00Z", "", R"(["EveningReflection","Bogus"])");
  EXPECT_EQ(commands.ok_json("has_active_session"), true);
  auto loaded = commands.ok_json("load_active_session");
  EXPECT_EQ(loaded["id"], id);
  EXPECT_EQ(loaded["completed_steps"], Json::parse(R"(["EveningReflection"])"));
  // The seeded row names no current step, so loading falls back to the first evening step. It is
  // not derived from the completed steps, which already contain that one.
  EXPECT_EQ(manager->hold().slot()->current_step, FlowStep::EveningReflection);
  EXPECT_EQ(commands.ok_json("get_current_session")["id"], id);
  // A manager that holds a session keeps it; the answer is the table's.
  halvo::test::exec_sql(db, "UPDATE sessions SET id = gen_random_uuid()");
  EXPECT_NE(commands.ok_json("load_active_session")["id"], id);
  EXPECT_EQ(commands.ok_json("get_current_session")["id"], id);

  halvo::test::exec_sql(db, "UPDATE sessions SET state = 'archived'");
  EXPECT_EQ(commands.ok_json("has_active_session"), false);
  halvo::test::exec_sql(db, "UPDATE sessions SET state = 'active', session_type = 'noon'");
  EXPECT_EQ(commands.error("load_active_session"), "Invalid session type: noon");
  // A row that is active but unreadable stops a start as well. It is not taken to mean that the
  // table is free.
  EXPECT_EQ(commands.error("start_morning_session"),
            "Failed to check for active sessions in database: Invalid session type: noon");
}

TEST_F(RoutineCommands, WithoutSettingsOrServer) {
  rest.reset();
  EXPECT_EQ(commands.ok_json("has_active_session"), false);  // unreachable: false, not an error
  // These directories take the place of the fixture's, which still hold the stored settings. From
  // here on the configuration itself is missing, and that is reported as an error where an
  // unreachable server was not.
  halvo::test::ScopedDataDirs empty;
  EXPECT_EQ(commands.error("has_active_session"), "Failed to get Supabase config: SUPABASE_URL fehlt");
  commands.ok_json("get_current_session");
  ASSERT_TRUE(manager->hold().start_session(SessionType::Morning));
  EXPECT_EQ(commands.error("complete_step", {{"step", "meditation"}}),
            "Failed to get Supabase config: SUPABASE_URL fehlt");
  // The step was completed in memory before the configuration was looked up, so it remains
  // although the command failed.
  EXPECT_EQ(manager->hold().slot()->completed_steps.size(), 1u);
}

TEST_F(RoutineCommands, DebugSessionTypeAnswersTheTextOfAFreshEveningSession) {
  // The command answers a JSON string whose content is itself JSON, hence the second parse. The
  // manager is not involved, as the last check shows.
  auto a = Json::parse(commands.ok_json("debug_session_type").get<std::string>());
  auto b = Json::parse(commands.ok_json("debug_session_type").get<std::string>());
  EXPECT_NE(a["id"], b["id"]);
  EXPECT_EQ(a["session_type"], "evening");
  EXPECT_EQ(a["state"], "active");
  EXPECT_EQ(a["completed_steps"], Json::array());
  EXPECT_TRUE(a["end_time"].is_null());
  EXPECT_EQ(commands.ok_json("get_current_session"), Json());
}

}  // namespace
}  // namespace halvo::lumen_day::test
