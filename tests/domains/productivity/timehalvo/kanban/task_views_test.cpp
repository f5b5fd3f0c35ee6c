// The task views through the dispatcher: ranking, grouping and matching.
#include <gtest/gtest.h>

#include "domains/productivity/timehalvo/kanban/register.h"
#include "domains/productivity/timehalvo/kanban/top_tasks.h"
#include "platform/shell/dispatcher.h"
#include "support/json/value.h"
#include "support/time/calendar.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"

namespace halvo::kanban {
namespace {

using namespace std::chrono;
using Json = json::Value;

// Drives the task view commands through the dispatcher with JSON arguments and compares the JSON
// rows or error texts that come back. The fixture holds a settable clock and a command harness
// registered against it, so a test can move the time or the zone and the next command sees the
// change. Tasks are built as plain JSON, which lets tests pass values of the wrong type. The tests
// cover the ranked, grouped and matched views in turn, then the argument errors they share.
class TaskViews : public ::testing::Test {
 protected:
  // 2025-05-10 12:00 UTC.
  TaskViews() : clock_(time::at_utc(2025y / May / 10, {12, 0, 0, 0})) {}

  // Fields left out of the call are sent as null and not omitted. The parameters after the id are
  // JSON values, so a test can pass, say, the number 42 as a workspace.
  static Json task(std::string id, Json aspect, Json score, Json deadline = nullptr, Json status = nullptr,
                   Json workspace = nullptr) {
    return {{"id", id},         {"task", "T" + id},        {"aspect", aspect}, {"score", score},
            {"deadline", deadline}, {"status", status}, {"workspace", workspace}};
  }
  // "id:deadline_days" of the ranked rows.
  std::vector<std::string> ranked(Json tasks) {
    std::vector<std::string> out;
    for (const auto& r : commands_.ok_json("get_top_tasks_by_aspect", {{"tasks", tasks}}))
      out.push_back(r["id"].get<std::string>() + ":" + std::to_string(r["deadline_days"].get<long long>()));
    return out;
  }

  // Must be declared before commands_: members are constructed in order and destroyed in reverse,
  // and the registered commands keep reading this clock.
  time::TestClock clock_;
  halvo::test::CommandHarness commands_{[this](shell::Dispatcher& d) { register_kanban_commands(d, halvo::test::outside().with_clock(clock_)); }};
};

using Ids = std::vector<std::string>;

TEST_F(TaskViews, TopTaskOfEachAspectAndItsRank) {
  // Each aspect yields one row: the higher score wins, then the nearer deadline, then the earlier
  // task. The rows are then ordered by score rank and, on equal ranks, by days left, so an overdue
  // -1 precedes 0. A task without a deadline reports 9999999 days and so loses every tie to a
  // dated one. A null aspect joins "Other", while an empty string is an aspect of its own.
  const struct {
    const char* name;
    Json tasks;
    Ids rows;
  } cases[] = {
      {"empty", Json::array(), {}},
      {"higher score wins", {task("a", "X", 0.8), task("b", "X", 0.9)}, {"b:9999999"}},
      {"nearer deadline on equal scores", {task("a", "X", 1, "2025-05-20"), task("b", "X", 1, "2025-05-13")}, {"b:3"}},
      {"a deadline beats none", {task("a", "X", 1), task("b", "X", 1, "2025-05-20")}, {"b:10"}},
      {"the first of equals stays", {task("a", "X", 1, "2025-05-20"), task("b", "X", 1, "2025-05-20")}, {"a:10"}},
      {"no score competes as 0", {task("a", "X", -0.2), task("b", "X", nullptr)}, {"b:9999999"}},
      {"no aspect shares Other", {task("a", nullptr, 0.1), task("b", "Other", 0.2), task("c", "", 0.3)},
       {"c:9999999", "b:9999999"}},
      {"today, yesterday, tomorrow",
       {task("a", "X", 0.5, "2025-05-10"), task("b", "Y", 0.5, "2025-05-09"), task("c", "Z", 0.5, "2025-05-11")},
       {"b:-1", "a:0", "c:1"}},
      {"rank is truncated: 0.501 and 0.509 tie on 50",
       {task("a", "X", 0.509, "2025-05-20"), task("b", "Y", 0.501, "2025-05-12")}, {"b:2", "a:10"}},
      {"0.7 and 0.69 rank apart", {task("a", "X", 0.69, "2025-05-11"), task("b", "Y", 0.7, "2025-06-30")},
       {"b:51", "a:1"}},
      {"0.28, 0.285, 0.29 all rank 28",
       {task("a", "X", 0.29, "2025-05-30"), task("b", "Y", 0.285, "2025-05-20"), task("c", "Z", 0.28, "2025-05-11")},
       {"c:1", "b:10", "a:20"}},
      {"Done still competes", {task("a", "X", 5, nullptr, "Done"), task("b", "X", 1)}, {"a:9999999"}},
      {"a workspace of any kind is ignored", Json::array({task("a", "X", 1, nullptr, nullptr, 42)}), {"a:9999999"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ranked(c.tasks), c.rows) << c.name;

  // Compared as text, so the order of the keys is part of the check. The null score is written as
  // 0.0 and the null aspect as "Other".
  EXPECT_EQ(commands_.ok("get_top_tasks_by_aspect", {{"tasks", {task("a", nullptr, nullptr, nullptr, "Doing")}}}),
            R"([{"aspect":"Other","task":"Ta","score":0.0,"deadline_days":9999999,"id":"a","status":"Doing"}])");
}

TEST_F(TaskViews, RanksSaturateAndTruncate) {
  // The rank is the score times 100, cut off and not rounded. 0.57 * 100 is slightly below 57 in
  // binary floating point and so gives 56.
  EXPECT_EQ(score_rank(0.57), 56);
  EXPECT_EQ(score_rank(0.29), 28);
  // Truncation goes toward zero: -50.9 becomes -50, where rounding down would give -51.
  EXPECT_EQ(score_rank(-0.509), -50);
  // Converting a double beyond the integer range is undefined in C++, so the rank is held at the
  // bounds, and NaN ranks as 0.
  EXPECT_EQ(score_rank(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(score_rank(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(score_rank(std::numeric_limits<double>::quiet_NaN()), 0);
  // Huge scores rank at the bound and are then ordered by their deadlines.
  EXPECT_EQ(ranked({task("a", "X", 1e300, "2025-05-30"), task("b", "Y", 2e300, "2025-05-11")}), (Ids{"b:1", "a:20"}));
}

TEST_F(TaskViews, DeadlineDaysCountAgainstTheLocalDate) {
  // 2025-05-10 23:30 UTC is 11 May in Berlin and still 10 May in New York.
  clock_.set(time::at_utc(2025y / May / 10, {23, 30, 0, 0}));
  // At that instant Berlin is at 01:30 on 11 May, one day before the deadline, and New York at
  // 19:30 on 10 May, two days before it. The zone changes after registration, so the commands must
  // look it up on each call.
  const Json tasks = Json::array({task("a", "X", 1, "2025-05-12")});
  clock_.set_zone(time::Zone::from_tz_value("Europe/Berlin"));
  EXPECT_EQ(ranked(tasks), (Ids{"a:1"}));
  clock_.set_zone(time::Zone::from_tz_value("America/New_York"));
  EXPECT_EQ(ranked(tasks), (Ids{"a:2"}));
}

TEST_F(TaskViews, GroupingLeavesOutDoneAndFillsDefaults) {
  // With no tasks the result is an empty object, not an empty array.
  EXPECT_EQ(commands_.ok_json("get_grouped_aspect_tasks", {{"tasks", Json::array()}}), Json::object());
  // Only the exact text "Done" is left out; "done" and "Done " with a trailing space stay. Aspect
  // Y disappears because its single task is done. Task c, without an aspect, lands in the same
  // group as d, which names "Other" itself.
  const Json tasks = {task("a", "X", 0.5, "2025-5-7", "Doing", "W"), task("b", "X", nullptr, nullptr, "Done", "W"),
                      task("c", nullptr, 2, nullptr, "done", nullptr), task("d", "Other", 1, nullptr, "Done ", "V"),
                      task("e", "Y", 1, nullptr, "Done", "W")};
  // The raw strings need the delimiter j because "(No Workspace)" is followed by a quote, and that
  // pair of characters would end a plain raw string early. The deadline "2025-5-7" comes back
  // padded.
  EXPECT_EQ(
      commands_.ok("get_grouped_aspect_tasks", {{"tasks", tasks}}),
      R"j({"Other":[{"task":"Tc","score":2.0,"deadline":null,"workspace":"(No Workspace)","id":"c","status":"done"},)j"
      R"j({"task":"Td","score":1.0,"deadline":null,"workspace":"V","id":"d","status":"Done "}],)j"
      R"j("X":[{"task":"Ta","score":0.5,"deadline":"2025-05-07","workspace":"W","id":"a","status":"Doing"}]})j");
}

TEST_F(TaskViews, MatchingPicksTheBestOpenTaskOfTheChunksAspect) {
  const Json chunk = {{"parent", "W"}, {"child", "A"}, {"use_hours", 1.5}, {"shortfall_before", 3.25}};
  // Sends one chunk, so one row is expected, and returns its task id or "-" when nothing matched.
  auto chosen = [&](Json tasks) {
    const Json rows = commands_.ok_json("get_matched_chunk_tasks", {{"chunks", {chunk}}, {"tasks", tasks}});
    return rows.at(0)["task_id"].is_null() ? std::string("-") : rows.at(0)["task_id"].get<std::string>();
  };
  // Equal scores go to the later task here, whereas the ranked view keeps the first. A missing
  // score competes as 0 and so beats -1. Only "Done" in that exact case is passed over: a is
  // skipped despite its 9, and "DONE" with 1 beats the open 0.5.
  const struct {
    const char* name;
    Json tasks;
    const char* id;
  } cases[] = {
      {"no tasks", Json::array(), "-"},
      {"7 beats 5", {task("a", "A", 5, nullptr, nullptr, "W"), task("b", "A", 7, nullptr, nullptr, "W")}, "b"},
      {"the later of equals", {task("a", "A", 7, nullptr, nullptr, "W"), task("b", "A", 7, nullptr, nullptr, "W")}, "b"},
      {"no score beats -1", {task("a", "A", nullptr, nullptr, nullptr, "W"), task("b", "A", -1, nullptr, nullptr, "W")},
       "a"},
      {"Done is passed over",
       {task("a", "A", 9, nullptr, "Done", "W"), task("b", "A", 1, nullptr, "DONE", "W"),
        task("c", "A", 0.5, nullptr, nullptr, "W")},
       "b"},
      {"workspace must match exactly",
       {task("a", "A", 1, nullptr, nullptr, nullptr), task("b", "A", 1, nullptr, nullptr, "V"),
        task("c", "A", 1, nullptr, nullptr, "w")},
       "-"},
      {"aspect must match exactly", {task("a", "a", 1, nullptr, nullptr, "W"), task("b", nullptr, 1, nullptr, nullptr, "W")},
       "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen(c.tasks), c.id) << c.name;

  // A chunk for "Other" does not pick up task x, whose aspect is null: the default used by the
  // other two views does not apply to matching.
  const Json other = {{"parent", "W"}, {"child", "Other"}, {"use_hours", 1}, {"shortfall_before", 1}};
  // Rows follow the order of the chunks, and a task is not used up, so a serves three of them. The
  // array form puts shortfall_before ahead of use_hours: 2, 0.5 comes back as 0.5 hours used and
  // 2.0 before. A missing score competes as 0 but is still reported as null.
  EXPECT_EQ(
      commands_.ok("get_matched_chunk_tasks", {{"chunks", {chunk, other, chunk, Json::array({"W", "A", 2, 0.5})}},
                                               {"tasks",
                                                {task("x", nullptr, 1, nullptr, nullptr, "W"),
                                                 task("a", "A", nullptr, "2025-6-1", nullptr, "W")}}}),
      R"([{"parent":"W","child":"A","use_hours":1.5,"shortfall_before":3.25,"task_id":"a","task_name":"Ta","score":null,"deadline":"2025-06-01"},)"
      R"({"parent":"W","child":"Other","use_hours":1.0,"shortfall_before":1.0,"task_id":null,"task_name":null,"score":null,"deadline":null},)"
      R"({"parent":"W","child":"A","use_hours":1.5,"shortfall_before":3.25,"task_id":"a","task_name":"Ta","score":null,"deadline":"2025-06-01"},)"
      R"({"parent":"W","child":"A","use_hours":0.5,"shortfall_before":2.0,"task_id":"a","task_name":"Ta","score":null,"deadline":"2025-06-01"}])");
  EXPECT_EQ(commands_.ok_json("get_matched_chunk_tasks", {{"chunks", Json::array()}, {"tasks", Json::array()}}),
            Json::array());
}

TEST_F(TaskViews, BadTasksFailTheWholeArgument) {
  // One bad task fails the command with no partial result. A missing id and a null id give
  // different errors. A workspace of 42 is refused by the grouped view, although the ranked view
  // ignores it. Where both arguments are bad, as with the incomplete chunk and tasks set to 5, the
  // chunks are reported.
  const struct {
    const char* command;
    Json args;
    const char* error;
  } cases[] = {
      {"get_top_tasks_by_aspect", Json::object(),
       "invalid args `tasks` for command `get_top_tasks_by_aspect`: command get_top_tasks_by_aspect missing required key tasks"},
      {"get_top_tasks_by_aspect", {{"tasks", {{{"task", "t"}}}}},
       "invalid args `tasks` for command `get_top_tasks_by_aspect`: missing field `id`"},
      {"get_top_tasks_by_aspect", {{"tasks", {{{"id", nullptr}, {"task", "t"}}}}},
       "invalid args `tasks` for command `get_top_tasks_by_aspect`: invalid type: null, expected a string"},
      {"get_top_tasks_by_aspect", {{"tasks", {{{"id", "1"}, {"task", "t"}, {"score", "high"}}}}},
       "invalid args `tasks` for command `get_top_tasks_by_aspect`: invalid type: string \"high\", expected f64"},
      {"get_top_tasks_by_aspect", {{"tasks", {{{"id", "1"}, {"task", "t"}, {"deadline", "Monday"}}}}},
       "invalid args `tasks` for command `get_top_tasks_by_aspect`: input contains invalid characters"},
      {"get_top_tasks_by_aspect", {{"tasks", {{{"id", "1"}, {"task", "t"}, {"deadline", "2025-05-01T10:00:00"}}}}},
       "invalid args `tasks` for command `get_top_tasks_by_aspect`: trailing input"},
      {"get_grouped_aspect_tasks", {{"tasks", {task("a", "X", 1, nullptr, nullptr, 42)}}},
       "invalid args `tasks` for command `get_grouped_aspect_tasks`: invalid type: integer `42`, expected a string"},
      {"get_grouped_aspect_tasks", {{"tasks", "all"}},
       "invalid args `tasks` for command `get_grouped_aspect_tasks`: invalid type: string \"all\", expected a sequence"},
      {"get_matched_chunk_tasks", {{"chunks", {{{"parent", "W"}, {"child", "A"}, {"use_hours", 1}}}}, {"tasks", 5}},
       "invalid args `chunks` for command `get_matched_chunk_tasks`: missing field `shortfall_before`"},
      {"get_matched_chunk_tasks", {{"chunks", Json::array()}, {"tasks", {7}}},
       "invalid args `tasks` for command `get_matched_chunk_tasks`: invalid type: integer `7`, expected struct Task"},
  };
  for (const auto& c : cases) EXPECT_EQ(commands_.error(c.command, c.args), c.error) << c.args.dump();

  // The array forms follow each view's own order.
  EXPECT_EQ(ranked(Json::array({Json::array({"a", "t", "X", 1, "2025-05-11", nullptr})})), (Ids{"a:1"}));
  // The grouped view reads seven elements with the workspace sixth, whereas the ranked view takes
  // six and has no workspace among them, so an array written for one does not fit the other.
  EXPECT_EQ(
      commands_.ok_json("get_grouped_aspect_tasks",
                        {{"tasks", {Json::array({"a", "t", "X", 1, nullptr, "W", "Doing"})}}})["X"][0]["workspace"],
      "W");
  // The array form needs its full length: the final element has to be sent even when it is null.
  EXPECT_EQ(commands_.error("get_top_tasks_by_aspect", {{"tasks", {Json::array({"a", "t", "X", 1, nullptr})}}}),
            "invalid args `tasks` for command `get_top_tasks_by_aspect`: invalid length 5, expected struct Task with 6 "
            "elements");
}

}  // namespace
}  // namespace halvo::kanban
