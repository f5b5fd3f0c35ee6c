// The journal commands against the local REST server.
#include <future>

#include "domains/productivity/lumen_day/backend/journal_listing.h"
#include "domains/productivity/lumen_day/core/journal_service.h"
#include "routine_fixture.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::lumen_day::test {
namespace {

using Json = json::Value;

// Journal commands are invoked through the command harness and answered by a JournalService whose
// client talks to a loopback REST server, with the database behind it read directly through `db`.
// Setup empties the table before it puts the service in place, so row counts cover one test's
// rows. The tests then look at the same write from three sides: the command's answer, the rows in
// the table and the requests the server logged. Service and tests share one clock, so moving it
// changes the times that later writes record. Planned server faults show how a failed request
// comes out as a command error.
class JournalCommands : public RoutineCommands {
 protected:
  void SetUp() override {
    RoutineCommands::SetUp();
    // A skip raised in the base setup returns from that method alone, so this one has to stop by
    // itself before it touches the database.
    if (IsSkipped()) return;
    halvo::test::truncate_tables(db, {"journal_entries"});
    auto client = new_supabase_client(halvo::test::loopback_outside());
    ASSERT_THAT(client, IsOk());
    // The service gets the fixture's own clock, so `clock.advance` in a test also moves the
    // service's idea of now and of today.
    commands.app().manage(std::make_shared<JournalService>(*client, clock));
  }
  // Inserts straight into the table, past the commands and their checks, and returns the new row's
  // id. All five texts get the same value because `$3` is bound once and used five times; `items`
  // must be JSON text, such as `["x"]`.
  std::string seed(const std::string& date, const std::string& items, const std::string& texts = "x") {
    const std::string t = texts;
    return *halvo::test::query_value(
        db,
        "INSERT INTO journal_entries (date, gratitude_items, would_be_great_if, daily_affirmation, good_deed, "
        "learned_today, amazing_things) VALUES ($1::date, $2::jsonb, $3, $3, $3, $3, $3) RETURNING id",
        {date, items, t});
  }
};

TEST_F(JournalCommands, MorningThenEveningGiveOneRowWithBothHalves) {
  EXPECT_EQ(commands.ok_json("save_morning_scribing", {{"request",
                                                        {{"date", "2025-06-11"},
                                                         {"gratitude_items", {"sun", "tea"}},
                                                         {"would_be_great_if", "rain"},
                                                         {"daily_affirmation", ""}}}}),
            Json());
  auto first = commands.ok_json("get_journal_entry_by_date", {{"date", "2025-06-11"}});
  EXPECT_EQ(first["gratitude_items"], Json({"sun", "tea"}));
  // An empty text is stored as given and stays distinct from null. The evening texts are null here
  // because that half has not been written yet.
  EXPECT_EQ(first["daily_affirmation"], "");
  EXPECT_TRUE(first["good_deed"].is_null());
  // The later write must show in updated_at but not in created_at: the clock stands at 07:00:00
  // UTC, so 60 seconds on gives the 07:01:00Z checked below.
  clock.advance(std::chrono::seconds(60));
  EXPECT_EQ(
      commands.ok_json(
          "save_evening_reflection",
          {{"request",
            {{"date", "2025-06-11"}, {"good_deed", "helped"}, {"learned_today", "C++"}, {"amazing_things", "all"}}}}),
      Json());
  EXPECT_EQ(halvo::test::count_rows(db, "journal_entries"), 1);
  auto both = commands.ok_json("get_todays_journal_entry");
  EXPECT_EQ(both["id"], first["id"]);
  EXPECT_EQ(both["created_at"], first["created_at"]);
  EXPECT_EQ(both["gratitude_items"], Json({"sun", "tea"}));
  EXPECT_EQ(both["good_deed"], "helped");
  EXPECT_EQ(both["updated_at"], "2025-06-11T07:01:00Z");
  // The evening write sent its own half only.
  Json patch;
  // The loop keeps the last PATCH body. Had the evening been sent by another method, `patch` would
  // stay null and the check on good_deed would fail.
  for (const auto& r : rest->server().requests())
    if (r.method == "PATCH") patch = Json::parse(r.body);
  EXPECT_EQ(patch["good_deed"], "helped");
  EXPECT_FALSE(patch.contains("gratitude_items"));
  // The day counts as complete although daily_affirmation is "": the texts have to be non-null,
  // not filled.
  EXPECT_EQ(commands.ok_json("get_journal_streak"), 1);

  // 2024 is a leap year, but February still ends on the 29th, so the text is well formed and the
  // day is what gets refused.
  EXPECT_EQ(commands
                .invoke("save_morning_scribing", {{"request",
                                                   {{"date", "2024-02-30"},
                                                    {"gratitude_items", Json::array()},
                                                    {"would_be_great_if", ""},
                                                    {"daily_affirmation", ""}}}})
                .error().text(),
            "Invalid date format: input is out of range");
  // A null good_deed with the other two texts left out is refused here, while update_journal_entry
  // takes a null and keeps the stored text.
  EXPECT_FALSE(
      commands.invoke("save_evening_reflection", {{"request", {{"date", "2025-06-11"}, {"good_deed", nullptr}}}}));
}

TEST_F(JournalCommands, ConcurrentWritesForOneDateMakeOneRow) {
  // Three rounds of three different commands put nine calls in flight for one date, so a lookup
  // followed by an insert can overlap with another call's.
  std::vector<std::future<Result<std::string>>> calls;
  for (int i = 0; i < 3; ++i) {
    calls.push_back(std::async(std::launch::async, [this] {
      return commands.invoke("save_morning_scribing", {{"request",
                                                        {{"date", "2025-06-12"},
                                                         {"gratitude_items", {"a"}},
                                                         {"would_be_great_if", "b"},
                                                         {"daily_affirmation", "c"}}}});
    }));
    calls.push_back(std::async(std::launch::async, [this] {
      return commands.invoke(
          "save_evening_reflection",
          {{"request", {{"date", "2025-06-12"}, {"good_deed", "d"}, {"learned_today", "e"}, {"amazing_things", "f"}}}});
    }));
    // This call carries a date and no texts. Whenever it runs among the others, it must neither
    // add a second row nor blank a half already written.
    calls.push_back(std::async(std::launch::async, [this] {
      return commands.invoke("create_journal_entry", {{"date", "2025-06-12"}});
    }));
  }
  // `get` waits for its call, so all nine have ended before the rows are counted.
  for (auto& c : calls) EXPECT_TRUE(c.get());
  EXPECT_EQ(halvo::test::count_rows(db, "journal_entries"), 1);
  auto row = commands.ok_json("get_journal_entry_by_date", {{"date", "2025-06-12"}});
  // One text from each half is checked, since a write that replaced the whole row would lose the
  // other half.
  EXPECT_EQ(row["would_be_great_if"], "b");
  EXPECT_EQ(row["amazing_things"], "f");
}

TEST_F(JournalCommands, CreateUpdateDeleteAndLists) {
  auto made = commands.ok_json("create_journal_entry", {{"date", "2025-06-01"}});
  // 36 characters is the length of a UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(made["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(made["created_at"], made["updated_at"]);
  // Creating for a date that already has an entry answers with that entry instead of failing or
  // adding one.
  EXPECT_EQ(commands.ok_json("create_journal_entry", {{"date", "2025-06-01"}})["id"], made["id"]);
  EXPECT_EQ(commands.error("create_journal_entry", {{"date", ""}}), "Invalid date format: premature end of input");

  // An entry older than the 365 newest rows is found by its id.
  const auto old = seed("2020-01-01", R"(["x"])");
  // The null for learned_today means "leave it": the seeded "x" is still there below, while
  // good_deed changes.
  EXPECT_EQ(commands.ok_json("update_journal_entry",
                             {{"request", {{"id", old}, {"good_deed", "new"}, {"learned_today", nullptr}}}}),
            Json());
  EXPECT_EQ(commands.ok_json("get_journal_entry_by_date", {{"date", "2020-01-01"}})["good_deed"], "new");
  EXPECT_EQ(commands.ok_json("get_journal_entry_by_date", {{"date", "2020-01-01"}})["learned_today"], "x");
  // The comma and the parenthesis have a meaning in the REST filter syntax. They must arrive as
  // part of the id, which then matches no row.
  EXPECT_EQ(commands.error("update_journal_entry", {{"request", {{"id", "no-such,id)"}}}}), "Journal entry not found");

  EXPECT_EQ(commands.ok_json("get_recent_journal_entries", {{"limit", 1}}).size(), 1u);
  EXPECT_FALSE(commands.invoke("get_recent_journal_entries", {{"limit", -1}}));
  // The limit has to be a JSON integer: 5.0 is refused for its form although its value is whole.
  EXPECT_FALSE(commands.invoke("get_recent_journal_entries", {{"limit", 5.0}}));
  auto range = commands.ok_json("get_journal_entries_range", {{"startDate", "2019-01-01"}, {"endDate", "2025-12-31"}});
  ASSERT_EQ(range.size(), 2u);
  // Listings run from the newest date to the oldest, so the 2020 entry comes second.
  EXPECT_EQ(range[0]["date"], "2025-06-01");
  // Both dates are bad, and the error names the start date, so that one is checked first.
  EXPECT_EQ(commands.error("get_journal_entries_range", {{"startDate", "x"}, {"endDate", "y"}}),
            "Invalid start date format: input contains invalid characters");
  EXPECT_EQ(commands.ok_json("delete_journal_entry", {{"id", old}}), Json());
  // Put into the query as it stands, this text would add a filter matching other rows. The row
  // count of 1 below shows that it was taken as an id, and that deleting an id nobody has still
  // succeeds.
  EXPECT_EQ(commands.ok_json("delete_journal_entry", {{"id", "&id=neq.x"}}), Json());
  EXPECT_EQ(halvo::test::count_rows(db, "journal_entries"), 1);
  EXPECT_EQ(commands.ok_json("get_journal_entry_by_date", {{"date", "2020-01-01"}}), Json());
}

// The listings over rows with awkward texts and times answer what the same
// REST body gives read as records and written again, and the REST server's
// bodies are of the form the one pass takes.
TEST_F(JournalCommands, ListingsAnswerWhatTheRowsReadAsRecordsGive) {
  halvo::test::exec_sql(
      db,
      "INSERT INTO journal_entries (id, date, gratitude_items, would_be_great_if, daily_affirmation, good_deed, "
      "learned_today, amazing_things, created_at, updated_at) VALUES "
      R"SQL(('q"uote\', '2025-06-01', '["a \"b\" \\ c", "ü ☕ \u2028 \u0001", ""]', E'line\nnext\ttab', NULL,)SQL"
      R"SQL(chr(1) || 'ctl' || chr(31) || chr(127), 'Grüße 😀', '', '2025-06-01 23:30:00.123456-07', '2025-06-02 00:00:00+00'),)SQL"
      R"SQL(('b', '1999-12-31', '[]', NULL, NULL, NULL, NULL, NULL, '1999-12-31 23:59:59.999999+00', '2000-01-01 00:00:00.5+01'),)SQL"
      R"SQL(('c', '0001-01-01', '["x"]', 'x', 'x', 'search me "q"', 'x', 'x', '0001-01-01 00:00:00+00',)SQL"
      R"SQL('9999-12-31 23:59:59.999999+00'))SQL");
  auto client = new_supabase_client(halvo::test::loopback_outside());
  ASSERT_THAT(client, IsOk());
  struct Case {
    const char* command;
    Json args;
    std::string query;
    // The expected count keeps two equally empty answers from passing as equal.
    std::size_t rows;
  };
  // The range ends on 2000-01-01, which leaves out the 2025 row and gives 2. The search term is q
  // with its quotes, found in the good_deed of row c alone.
  const Case cases[] = {
      {"get_recent_journal_entries", {{"limit", 10}}, "/journal_entries?order=date.desc&limit=10", 3},
      {"get_journal_entries_range", {{"startDate", "0001-01-01"}, {"endDate", "2000-01-01"}},
       "/journal_entries?date=gte.0001-01-01&date=lte.2000-01-01&order=date.desc", 2},
      {"search_journal_entries", {{"searchTerm", "\"q\""}},
       "/journal_entries?or=" + rest::path_segment(journal_search_filter("\"q\"")), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Sends the query the command is expected to send, so both sides of the comparison start from
    // the same body.
    auto fetched = client->rest.send(client->rest.get(c.query));
    ASSERT_TRUE(fetched && fetched->success());
    const std::string body = fetched->text();
    // Without this check a body refused by the one pass could be answered through the record
    // reader, and the comparison below would prove nothing about the one pass.
    EXPECT_TRUE(journal_rows_answer(body));
    auto rows = halvo::json::from_text<std::vector<JournalEntry>>(body);
    ASSERT_THAT(rows, IsOk());
    auto answered = commands.invoke(c.command, c.args);
    ASSERT_THAT(answered, IsOk());
    // Compared as text, because parsing would hide differences in escapes and time forms.
    EXPECT_EQ(*answered, halvo::json::to_text(*rows));
    EXPECT_EQ(Json::parse(*answered).size(), c.rows);
  }
  // 23:30:00.123456 at seven hours behind UTC is 06:30:00.123456 on the next day in UTC; the
  // microseconds are kept.
  EXPECT_EQ(commands.ok_json("get_recent_journal_entries", {{"limit", 1}})[0]["created_at"],
            "2025-06-02T06:30:00.123456Z");
}

TEST_F(JournalCommands, SearchMatchesTheTermLiterally) {
  // The stored text is in capitals and is searched for below in small letters, so case must not
  // matter.
  seed("2025-06-01", R"(["x"])", "MORNING RUN");
  seed("2025-06-02", R"(["x"])", "a,b(c)&d#e \"q\" \\");
  seed("2025-06-03", R"(["x"])", "nothing here");
  EXPECT_EQ(commands.ok_json("search_journal_entries", {{"searchTerm", "morning"}}).size(), 1u);
  // These pieces of the second row hold characters with a meaning in a filter list or a URL:
  // comma, parentheses, ampersand, hash and quote.
  for (auto term : {",b(c)&d#", "\"q\" ", "(c)", "e \"q"}) {
    auto found = commands.ok_json("search_journal_entries", {{"searchTerm", term}});
    ASSERT_EQ(found.size(), 1u) << term;
    EXPECT_EQ(found[0]["date"], "2025-06-02") << term;
  }
  EXPECT_EQ(commands.ok_json("search_journal_entries", {{"searchTerm", "x)"}}).size(), 0u);
  // If its quotes could end the quoted value, this term would add a good_deed condition of its own
  // and find rows. As plain text it occurs in none.
  EXPECT_EQ(commands.ok_json("search_journal_entries", {{"searchTerm", "\",good_deed.neq.\""}}).size(), 0u);
  // The empty term is contained in any text, so all three rows come back.
  EXPECT_EQ(commands.ok_json("search_journal_entries", {{"searchTerm", ""}}).size(), 3u);
}

TEST_F(JournalCommands, StreakAndStatistics) {
  EXPECT_EQ(commands.ok("get_journal_stats"),
            R"({"total_entries":0,"current_streak":0,"completion_rate":0.0,"entries_this_month":0})");
  seed("2025-06-11", R"(["x"])", "");
  // An empty gratitude list makes the day incomplete, which ends the streak after 11 June.
  seed("2025-06-10", R"([])");
  seed("2025-05-31", R"(["x"])");
  EXPECT_EQ(commands.ok_json("get_journal_streak"), 1);
  auto r = commands.invoke("get_journal_stats");
  ASSERT_THAT(r, IsOk());
  // Two of the three rows are complete, giving 66.66667 in single precision, where a double would
  // print more digits. Two rows fall in June, and the May one counts in the total alone.
  EXPECT_EQ(*r, R"({"total_entries":3,"current_streak":1,"completion_rate":66.66667,"entries_this_month":2})");
  rest->server().fail({.method = "GET", .path_prefix = "/rest/v1/journal_entries", .status = 500, .body = "", .times = 1});
  EXPECT_EQ(commands.error("get_journal_stats"), "Failed to get recent journal entries: 500 Internal Server Error");
}

TEST_F(JournalCommands, ServerFaultsReachTheCaller) {
  // The fault is used up by one request. The row count below confirms that the failed create left
  // nothing behind.
  rest->server().fail({.method = "POST", .path_prefix = "/rest/v1/journal_entries", .status = 500, .times = 1});
  EXPECT_EQ(commands.error("create_journal_entry", {{"date", "2025-06-11"}}),
            "Failed to save journal entry: 500 Internal Server Error");
  EXPECT_EQ(halvo::test::count_rows(db, "journal_entries"), 0);
  rest->server().fail({.method = "GET", .path_prefix = "/rest/v1/journal_entries", .status = 404, .times = 1});
  EXPECT_EQ(commands.error("search_journal_entries", {{"searchTerm", "x"}}),
            "Failed to search journal entries: 404 Not Found");
  // One row that does not read fails the whole answer.
  seed("2025-06-10", R"(["x"])");
  rest->server().fail({.method = "GET", .path_prefix = "/rest/v1/journal_entries", .status = 200,
                       .body = R"([{"id":"a","date":"2025-06-10","gratitude_items":null,"created_at":"2025-06-10T00:00:00Z","updated_at":"2025-06-10T00:00:00Z"}])",
                       .times = 1});
  EXPECT_TRUE(
      commands.error("get_recent_journal_entries", {{"limit", 5}}).starts_with("error decoding response body: "));
  // The fault has been spent, so the same call now reaches the table and returns the seeded row.
  EXPECT_EQ(commands.ok_json("get_recent_journal_entries", {{"limit", 5}}).size(), 1u);
}

}  // namespace
}  // namespace halvo::lumen_day::test
