// The aggregated summary: the counting over rows, and the command over the test database.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "domains/productivity/timehalvo/aggregated/register.h"
#include "domains/productivity/timehalvo/aggregated/summary.h"
#include "platform/shell/dispatcher.h"
#include "support/json/value.h"
#include "support/time/parse.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"

namespace halvo::aggregated {
namespace {

using Json = json::Value;

// Reads a fixed RFC 3339 text as an instant. The result is unwrapped without a check, so a literal
// passed here has to be valid.
time::Instant at(const char* rfc3339) { return time::parse_rfc3339(rfc3339).value().instant; }

// An `end` of nullopt makes a session that is still running, and notes stay unset. The default
// names put rows into one workspace and aspect, so a test names them only where the grouping
// matters.
TrackedRow row(const char* start, std::optional<const char*> end, std::string ws = "W", std::string aspect = "A") {
  return {ws, aspect, at(start), end ? std::optional(at(*end)) : std::nullopt, std::nullopt};
}

// Takes the rows through window reading, counting and writing, then parses the text back, so the
// checks see the answer as JSON and not the counting's own types. The filter has to be readable,
// because the window is unwrapped without a check.
Json summary_of(const std::vector<TrackedRow>& rows, const SessionFilter& filter = {}) {
  return Json::parse(write_aggregated_summary(summarise(rows, read_window(filter).value())));
}

TEST(AggregatedSummary, CountsWholeSecondsAndMinutesPerSession) {
  struct Case {
    std::vector<TrackedRow> rows;
    SessionFilter filter;
    std::int64_t total;
    std::size_t sessions;
  };
  // Minutes are cut down per session before they are added: 90 s and 90.9 s give 1 minute each, so
  // the total is 2, where 180 s added up first would give 3. A 30 s session counts as a session
  // with 0 minutes. Sessions that end at or before their start are dropped, and a window whose
  // start lies after its end holds nothing.
  const std::vector<Case> cases{
      {{}, {}, 0, 0},
      {{row("2024-05-01T09:00:00Z", "2024-05-01T09:01:30Z"), row("2024-05-01T10:00:00Z", "2024-05-01T10:01:30.9Z")},
       {},
       2,
       2},
      {{row("2024-05-01T09:00:00Z", "2024-05-01T09:00:30Z")}, {}, 0, 1},
      {{row("2024-05-01T09:00:00Z", "2024-05-01T09:00:00Z"), row("2024-05-01T09:00:00Z", "2024-05-01T08:00:00Z")}, {}, 0, 0},
      {{row("2024-05-01T09:00:00Z", "2024-05-01T10:00:00Z")}, {"2024-05-02T00:00:00Z", "2024-05-01T00:00:00Z"}, 0, 0},
      // still running, or missing its names or start: left out, not a failure
      {{row("2024-05-01T09:00:00Z", std::nullopt), TrackedRow{}, row("2024-05-01T09:00:00Z", "2024-05-01T09:10:00Z")},
       {},
       10,
       1},
  };
  for (const auto& c : cases) {
    const Json s = summary_of(c.rows, c.filter);
    EXPECT_EQ(s["total_minutes"], c.total);
    EXPECT_EQ(s["period_sessions"].size(), c.sessions);
  }
  // A session under a minute still makes its month and its category appear, each with 0 minutes.
  // The top category is therefore an object here, and it is null when there are no sessions at
  // all.
  const Json half = summary_of({row("2024-05-01T09:00:00Z", "2024-05-01T09:00:30Z")});
  EXPECT_EQ(half["period_sessions"][0]["duration_seconds"], 30);
  EXPECT_EQ(half["monthly_chart"], Json::parse(R"([{"label":"2024-05","minutes":0}])"));
  EXPECT_EQ(half["top_category"], Json::parse(R"({"workspace":"W","aspect":"A","minutes":0})"));
  EXPECT_EQ(summary_of({})["top_category"], nullptr);
}

TEST(AggregatedSummary, ClipsToTheWindowAndLabelsByTheOwnStart) {
  // The window starts at 02:00+02:00, which is 00:00 UTC on 1 May, so the first session keeps one
  // of its two hours. The other two lie wholly inside, with 60 and 30 minutes.
  const Json s = summary_of({row("2024-04-30T23:00:00Z", "2024-05-01T01:00:00Z"),
                             row("2024-05-02T10:00:00Z", "2024-05-02T11:00:00Z", "V", "A"),
                             row("2024-05-02T12:00:00Z", "2024-05-02T12:30:00Z", "V", "A")},
                            {"2024-05-01T02:00:00+02:00", std::nullopt});
  // 60 + 60 + 30 minutes, counted after the clipping.
  EXPECT_EQ(s["total_minutes"], 150);
  // The session shows its own start and end, although its duration is the clipped 3600 s. A reader
  // cannot get the duration back by subtracting the two times.
  EXPECT_EQ(s["period_sessions"][0]["start_time"], "2024-04-30T23:00:00+00:00");
  EXPECT_EQ(s["period_sessions"][0]["end_time"], "2024-05-01T01:00:00+00:00");
  EXPECT_EQ(s["period_sessions"][0]["duration_seconds"], 3600);
  // The clipped hour belongs to April because the session started there, even though the counted
  // part lies in May.
  EXPECT_EQ(s["monthly_chart"], Json::parse(R"([{"label":"2024-04","minutes":60},{"label":"2024-05","minutes":90}])"));
  // This chart groups by aspect alone, so both workspaces fall under A with 150 minutes. The top
  // category groups by workspace and aspect together: V/A has 60 + 30 = 90 and beats W/A with 60.
  EXPECT_EQ(s["category_chart"], Json::parse(R"([{"label":"A","minutes":150}])"));
  EXPECT_EQ(s["top_category"], Json::parse(R"({"workspace":"V","aspect":"A","minutes":90})"));
  // Decades inside the window saturate the 32-bit seconds instead of wrapping.
  const Json long_one = summary_of({row("1990-01-01T00:00:00Z", "2100-01-01T00:00:00Z")});
  EXPECT_EQ(long_one["period_sessions"][0]["duration_seconds"], 2147483647);
  // Minutes come from the saturated seconds, so 110 years count as 35791394 minutes.
  EXPECT_EQ(long_one["total_minutes"], 2147483647 / 60);
}

TEST(AggregatedSummary, FilterReading) {
  // A null bound means no bound, and unknown keys are ignored. The filter can also come as an
  // array, with the start first and the end second. A bound of another type or a repeated key is
  // refused.
  EXPECT_TRUE(json::from_text<SessionFilter>(R"({"startDate":null,"other":1})"));
  EXPECT_TRUE(json::from_text<SessionFilter>(R"(["2024-05-01T00:00:00Z",null])"));
  EXPECT_FALSE(json::from_text<SessionFilter>(R"({"startDate":5})"));
  EXPECT_FALSE(json::from_text<SessionFilter>(R"({"startDate":"a","startDate":"b"})"));
  struct Case {
    SessionFilter filter;
    std::string error;
  };
  // The bad text stands in the start in some cases and in the end in others, so both bounds are
  // shown to be parsed. Hour 24 is refused and not read as the next midnight, and 29 February
  // fails because 2023 is no leap year.
  const std::vector<Case> cases{
      {{"2024-05-01", "x"}, "premature end of input"},
      {{"2024-13-01T00:00:00Z", std::nullopt}, "input is out of range"},
      {{"2024-05-01T00:00:00Zx", std::nullopt}, "trailing input"},
      {{std::nullopt, "2024-05-01X00:00:00Z"}, "input contains invalid characters"},
      // A day its month lacks is told apart from a field beyond its range.
      {{"2024-02-30T00:00:00Z", std::nullopt}, "no possible date and time matching input"},
      {{std::nullopt, "2023-02-29T10:00:00+01:00"}, "no possible date and time matching input"},
      {{"2024-05-01T24:00:00Z", std::nullopt}, "input is out of range"},
  };
  for (const auto& c : cases) {
    auto w = read_window(c.filter);
    // An assertion and not an expectation, because the next line reads the error, which a
    // successful result does not have.
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().text(), c.error);
  }
}

// Runs the registered command over a PostgreSQL table that is emptied before each test. The pool
// goes into the cell first, then the table is cleared, then the commands are bound to that cell.
class SummaryDb : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    url_ = halvo::test::fresh_database_url();
    auto pool = db::Pool::connect_url(url_);
    ASSERT_THAT(pool, IsOk());
    ASSERT_TRUE(cell_.install(*pool));
    halvo::test::truncate_tables(url_, {"timehalvo"});
    commands_.bind([this](shell::Dispatcher& d) { register_aggregated_commands(d, halvo::test::db_outside(halvo::test::outside(), cell_)); });
  }

  std::string url_;
  // Declared before the harness and so destroyed after it, which keeps the cell alive for as long
  // as commands bound to it exist.
  db::PoolCell cell_;
  halvo::test::CommandHarness commands_;
};

TEST_F(SummaryDb, OverTheTable) {
  // The first session lasts 1 h 30 min 45 s, which is 5445 s or 90 whole minutes. The second has
  // no end and must leave no trace in the answer.
  halvo::test::exec_sql(url_, "INSERT INTO timehalvo (workspace, aspect, start_time, end_time, notes) VALUES "
                              "('Pavix', 'Programming', '2024-05-01 09:00:00+00', '2024-05-01 10:30:45+00', 'n'),"
                              "('Pavix', 'Programming', '2024-05-02 09:00:00.25+00', NULL, NULL)");
  auto r = commands_.invoke("get_aggregated_summary", {{"filter", Json::object()}});
  ASSERT_THAT(r, IsOk());
  // Compared as text, so the order of the keys and the form of the times are held fixed as well as
  // the values.
  EXPECT_EQ(*r, R"({"total_minutes":90,"top_category":{"workspace":"Pavix","aspect":"Programming","minutes":90},)"
                R"("monthly_chart":[{"label":"2024-05","minutes":90}],"category_chart":[{"label":"Programming","minutes":90}],)"
                R"("period_sessions":[{"workspace":"Pavix","aspect":"Programming","start_time":"2024-05-01T09:00:00+00:00",)"
                R"("end_time":"2024-05-01T10:30:45+00:00","duration_seconds":5445,"notes":"n"}]})");

  // The window lies inside the session and is 600.5 s long, so the clipped duration is cut to 600
  // whole seconds.
  auto windowed =
      commands_.invoke("get_aggregated_summary",
                       {{"filter", {{"startDate", "2024-05-01T10:00:00Z"}, {"endDate", "2024-05-01T10:10:00.5Z"}}}});
  ASSERT_THAT(windowed, IsOk());
  EXPECT_EQ(Json::parse(*windowed)["period_sessions"][0]["duration_seconds"], 600);

  // The window's error reaches the caller as it is, without a prefix from the command.
  auto bad = commands_.invoke("get_aggregated_summary", {{"filter", {{"startDate", "2024-02-30T00:00:00Z"}}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "no possible date and time matching input");
  // The filter argument itself is required. An empty object means no bounds, but leaving the
  // argument out or sending null fails, unlike a null bound inside the filter.
  auto missing = commands_.invoke("get_aggregated_summary", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("invalid args `filter` for command `get_aggregated_summary`"), std::string::npos);
  auto null_filter = commands_.invoke("get_aggregated_summary", {{"filter", nullptr}});
  EXPECT_FALSE(null_filter);
}

// The one pass over the fetched rows, and the command's pass over the rows
// as they come, write the text the counting over parsed rows and the record
// writer give, on rows at the edges: awkward
// names and notes, ties, month, year and epoch boundaries, clipped and
// overlong sessions, and windows that cut them.
TEST_F(SummaryDb, OnePassAgreesWithTheCountingOverRows) {
  // The pairs a/bc and ab/c read the same when joined, so a grouping key built by plain joining
  // would merge them. The quotes, backslash, control character and line separator test the
  // escaping. The 90 years of long/span exceed the 32-bit seconds.
  halvo::test::exec_sql(
      url_,
      "INSERT INTO timehalvo (workspace, aspect, start_time, end_time, notes) VALUES "
      "('W \"q\" \\ x', 'A' || chr(1) || 'b', '2024-01-31 23:59:30+00', '2024-02-01 00:30:00.75+00', ''),"
      "('Wü' || chr(8232), 'Aspect', '2023-12-31 23:00:00+00', '2024-01-01 01:00:00+00', E'line\nnext'),"
      "('a', 'bc', '2024-03-01 10:00:00+00', '2024-03-01 11:00:00+00', NULL),"
      "('ab', 'c', '2024-03-02 10:00:00+00', '2024-03-02 11:00:00+00', 'tie'),"
      "('a', 'bc', '1969-12-31 23:30:00+00', '1970-01-01 00:10:00+00', NULL),"
      "('long', 'span', '1900-01-01 00:00:00+00', '1990-01-01 00:00:00+00', NULL),"
      "('far', 'years', '0001-01-01 00:00:00+00', '0001-01-01 00:05:00+00', NULL),"
      "('far', 'years', '9999-12-31 23:00:00+00', '9999-12-31 23:59:59.999999+00', NULL),"
      "('short', 'A', '2024-05-01 09:00:00+00', '2024-05-01 09:00:59.9+00', 'under a minute'),"
      "('back', 'A', '2024-05-01 09:00:00+00', '2024-05-01 08:00:00+00', NULL),"
      "('zero', 'A', '2024-05-01 09:00:00+00', '2024-05-01 09:00:00+00', NULL),"
      "('run', 'A', '2024-05-01 09:00:00+00', NULL, 'running')");
  auto pool = cell_.get();
  ASSERT_THAT(pool, IsOk());
  // The session order is part of the compared text, so the query fixes it, and the command has to
  // answer in the same order.
  auto fetched = (*pool)->query(
      "SELECT workspace, aspect, start_time, end_time, duration_seconds, notes FROM timehalvo ORDER BY start_time DESC");
  ASSERT_THAT(fetched, IsOk());
  std::vector<TrackedRow> parsed;
  for (const auto& r : *fetched) {
    // Keeps SQL null apart from empty text: the first inserted row has empty notes, others have
    // none.
    auto text = [&r](const char* c) {
      auto v = r.raw(c);
      return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    // A time that fails to parse is reported with its raw text. Without that check it would pass
    // as a missing time, and the row would be dropped silently.
    auto instant = [&r](const char* c) -> std::optional<time::Instant> {
      auto v = r.raw(c);
      if (!v) return std::nullopt;
      auto t = time::parse_db_timestamptz(*v);
      EXPECT_TRUE(t) << *v;
      return t ? std::optional(t->instant) : std::nullopt;
    };
    parsed.push_back({text("workspace"), text("aspect"), instant("start_time"), instant("end_time"), text("notes")});
  }
  // No bounds, a start inside the New Year session (30 of its 120 minutes remain), an end on a
  // fraction of a second, both bounds inside sessions, and a start after the end. With the third
  // window the session from 23:59:30 to 00:10:00.5 counts 630 s, so 10 minutes.
  const SessionFilter windows[] = {{},
                                   {"2024-01-01T00:30:00Z", std::nullopt},
                                   {std::nullopt, "2024-02-01T00:10:00.5Z"},
                                   {"1969-12-31T23:45:00Z", "2024-03-01T10:30:00Z"},
                                   {"2030-01-01T00:00:00Z", "2020-01-01T00:00:00Z"}};
  for (const auto& filter : windows) {
    SCOPED_TRACE(filter.start_date.value_or("-") + " .. " + filter.end_date.value_or("-"));
    const auto window = read_window(filter).value();
    // The counting over parsed rows is the reference. The pass over the fetched rows and the
    // command must both match it byte for byte.
    const auto expected = write_aggregated_summary(summarise(parsed, window));
    EXPECT_EQ(summarise_rows(*fetched, window), expected);
    // The command: the window in the statement, the rows visited as they come.
    Json args = Json::object();
    // An unset bound is left out of the arguments, so the command also meets filters with one key
    // or none.
    if (filter.start_date) args["startDate"] = *filter.start_date;
    if (filter.end_date) args["endDate"] = *filter.end_date;
    auto answered = commands_.invoke("get_aggregated_summary", {{"filter", args}});
    ASSERT_THAT(answered, IsOk());
    EXPECT_EQ(*answered, expected);
  }
  const Json all = Json::parse(summarise_rows(*fetched, {}));
  // The long session wins with its saturated duration. Nine of the twelve rows count: the one that
  // runs backwards, the one of no length and the running one drop out.
  EXPECT_EQ(all["top_category"]["workspace"], "long");
  EXPECT_EQ(all["period_sessions"].size(), 9u);
}

TEST(SummaryNoPool, FailsWithThePoolText) {
  db::PoolCell cell;
  // The cell never gets a pool, so the command has to return the pool's error as a value.
  auto r = get_aggregated_summary({}, cell);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.");
}

}  // namespace
}  // namespace halvo::aggregated
