// Withings measurements against the throwaway PostgreSQL: the upload (one row
// per date, insert and update told apart, whole batch checked before the
// first statement), the list with its bounds and limit, the count, the newest
// date and the statistics over the last days.
#include "domains/health/withings/register.h"
#include "shared/db/pg_pool.h"
#include "testkit/command_harness.h"
#include "testkit/pg.h"
#include "testkit/test_pool.h"
#include "withings_fixture.h"

using namespace halvo;
using Json = json::Value;
using halvo::test::WithingsCommands;

namespace {

// A valid upload record with only the fields the tests need. An empty stamp becomes 07:15 UTC on
// the given date, and a weight of nullopt leaves the weight_kg key out entirely instead of sending
// null.
Json record(const std::string& date, std::optional<double> weight = 80.0, std::string stamp = "") {
  Json r{{"measurement_date", date},
         {"measurement_timestamp", stamp.empty() ? date + "T07:15:00Z" : stamp},
         {"device_id", "dev-1"},
         {"withings_user_id", "u-9"}};
  if (weight) r["weight_kg"] = *weight;
  return r;
}

// The upload command takes a single argument named request, so the list is wrapped twice. An empty
// vector becomes an empty list, which is a valid request.
Json batch(std::vector<Json> records) { return {{"request", {{"measurements", records}}}}; }

TEST(WithingsWithoutPool, EveryDatabaseCommandNamesTheMissingPool) {
  // The pool cell belongs to the whole process: once another test has set it, the missing pool can
  // no longer be observed here.
  if (db::pg_pool_cell().is_set()) GTEST_SKIP() << "the pool of this process is already set";
  test::ScopedDataDirs dirs;
  test::CommandHarness commands{withings::register_withings_commands};
  const std::string text =
      "Failed to create Supabase client: Failed to get database pool: DB-Pool ist nicht initialisiert. Bitte "
      "init_pg_pool_from_store() aufrufen.";
  // All arguments are well formed, so the missing pool is the only reason left to refuse. Even the
  // empty batch, which has nothing to write, must report it.
  const std::vector<std::pair<std::string, Json>> calls{
      {"withings_sync_to_supabase", batch({})},
      {"get_withings_measurements", Json::object()},
      {"get_withings_measurement_count", Json::object()},
      {"get_withings_last_measurement_date", Json::object()},
      {"get_withings_statistics", {{"days", 7}}},
  };
  for (const auto& [name, args] : calls) {
    auto r = commands.invoke(name, args);
    // If a command succeeds after all, its answer is compared with the text, so the failure output
    // shows what came back.
    EXPECT_EQ(r ? *r : r.error().text(), text) << name;
  }
}

// Runs the commands against the test pool and checks their effect with direct queries over url_,
// so both must reach the same database. Each test starts with an empty withings_measurements table
// and may rely on exact row counts.
class Measurements : public WithingsCommands {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    test::use_test_pg_pool();
    url_ = test::fresh_database_url();
    test::truncate_tables(url_, {"withings_measurements"});
  }
  Json sync(std::vector<Json> records) {
    return commands_.ok_json("withings_sync_to_supabase", batch(std::move(records)));
  }
  Json list(Json args = Json::object()) { return commands_.ok_json("get_withings_measurements", std::move(args)); }
  std::vector<std::string> listed_dates(Json args = Json::object()) {
    std::vector<std::string> out;
    // The array returned by list() is a temporary, which the range-for keeps alive until the loop
    // ends. The order of the answer is preserved, so callers can check sorting too.
    for (const auto& m : list(std::move(args))) out.push_back(m["measurement_date"]);
    return out;
  }
  long rows() { return test::count_rows(url_, "withings_measurements"); }
  std::string today() { return *test::query_value(url_, "SELECT CURRENT_DATE::text"); }
  // The date that lies offset days from the server's current date, negative for the past. Asking
  // the database avoids a mismatch when the test process has another time zone or clock.
  std::string day(int offset) {
    return *test::query_value(url_, "SELECT (CURRENT_DATE + $1::int)::text", {std::to_string(offset)});
  }

  std::string url_;
};

TEST_F(Measurements, UploadsInsertThenUpdateOneRowPerDate) {
  // The dates are out of order on purpose: last_sync_date is the date of the last record written
  // in list order, here 2024-03-02, and not the newest date 2024-03-03.
  Json first = sync({record("2024-03-03"), record("2024-03-01"), record("2024-03-02")});
  EXPECT_EQ(first.dump(),
            R"({"errors":[],"last_sync_date":"2024-03-02","new_measurements":3,"success":true,)"
            R"("total_measurements":3,"updated_measurements":0})");
  // Remembered so that the second upload can be shown to change the existing rows in place. A
  // delete followed by an insert would give new values for id or created_at.
  auto before = test::query(url_, "SELECT id, created_at FROM withings_measurements ORDER BY measurement_date");

  Json second = sync({record("2024-03-01", std::nullopt), record("2024-03-02", 81.5), record("2024-03-03")});
  EXPECT_EQ(second["new_measurements"], 0);
  EXPECT_EQ(second["updated_measurements"], 3);
  EXPECT_EQ(second["last_sync_date"], "2024-03-03");
  EXPECT_EQ(rows(), 3);
  auto after = test::query(
      url_, "SELECT id, created_at, weight_kg, updated_at >= created_at AS touched FROM withings_measurements "
            "ORDER BY measurement_date");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after.at(i, "id"), before.at(i, "id"));
    EXPECT_EQ(after.at(i, "created_at"), before.at(i, "created_at"));
    EXPECT_EQ(after.at(i, "touched"), "t");
  }
  EXPECT_EQ(after.at(0, "weight_kg"), std::nullopt);  // left out: NULL over the stored weight
  EXPECT_EQ(after.at(1, "weight_kg"), "81.5");

  // The same date twice in one list: the second decides the row.
  Json twice = sync({record("2024-04-01", 70.0), record("2024-04-01", 71.0)});
  // The first record inserts and the second updates the row just written, so each is counted under
  // its own heading. The total counts records sent (2), not rows stored (1).
  EXPECT_EQ(twice["new_measurements"], 1);
  EXPECT_EQ(twice["updated_measurements"], 1);
  EXPECT_EQ(twice["total_measurements"], 2);
  EXPECT_EQ(test::query_value(url_, "SELECT weight_kg::text FROM withings_measurements WHERE measurement_date = "
                                    "'2024-04-01'"),
            "71");
}

TEST_F(Measurements, ABadRecordAnywhereStopsTheWholeBatch) {
  // Each case breaks the parser in a different way: a day that does not exist, a time after the
  // date, a letter in place of the day, and a timestamp without a time.
  const std::vector<std::pair<Json, std::string>> cases{
      {record("2024-02-30"), "Invalid date format: input is out of range"},
      {record("2024-03-01T08:00:00"), "Invalid date format: trailing input"},
      {record("2024-3-x"), "Invalid date format: input contains invalid characters"},
      {record("2024-03-01", 80.0, "2024-03-01"), "Invalid timestamp format: premature end of input"},
  };
  for (const auto& [bad, text] : cases) {
    // The bad record sits between two good ones. If records were checked one at a time while
    // writing, 2024-01-01 would already be stored when the error appears; the row count after the
    // loop rules that out.
    auto r = commands_.invoke("withings_sync_to_supabase", batch({record("2024-01-01"), bad, record("2024-01-03")}));
    EXPECT_EQ(r ? "success " + *r : r.error().text(), text);
  }
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(sync({}).dump(),
            R"({"errors":[],"last_sync_date":null,"new_measurements":0,"success":true,)"
            R"("total_measurements":0,"updated_measurements":0})");
}

TEST_F(Measurements, AFailedStatementIsNamedAndTheAnswerIsNoSuccess) {
  // jsonb refuses the escape \u0000: that one statement fails, the others are written.
  auto refused = [](std::string date) {
    Json r = record(date);
    // The explicit length of 3 is needed: built from the literal alone, the string would end at
    // the null byte and hold just "a", which jsonb accepts.
    r["raw_data"] = std::string("a\0b", 3);
    return r;
  };
  Json answer = sync({record("2024-03-03"), record("2024-03-01"), refused("2024-01-01"), record("2024-03-04"),
                      refused("2024-02-02")});
  // One failed statement is enough to make success false, although three rows are stored. The
  // total still counts all five records, and last_sync_date skips the failed final record
  // (2024-02-02) in favour of 2024-03-04, the last one written.
  EXPECT_EQ(answer["success"], false);
  EXPECT_EQ(answer["new_measurements"], 3);
  EXPECT_EQ(answer["total_measurements"], 5);
  EXPECT_EQ(answer["last_sync_date"], "2024-03-04");
  // An ASSERT, because the next check indexes into the list. Errors keep the order of the upload,
  // so the first belongs to 2024-01-01.
  ASSERT_EQ(answer["errors"].size(), 2u);
  EXPECT_TRUE(answer["errors"][0].get<std::string>().starts_with(
      "Failed to upsert measurement for 2024-01-01: Failed to upsert measurement: error returned from database: "))
      << answer["errors"][0];
  EXPECT_EQ(rows(), 3);
}

TEST_F(Measurements, RecordFieldsAreCheckedByTheBridge) {
  Json bmr = record("2024-03-01");
  bmr["basal_metabolic_rate"] = 1650;
  bmr["body_water_percent"] = 55.5;
  bmr["height"] = 1.8;
  EXPECT_EQ(sync({bmr})["new_measurements"], 1);
  EXPECT_EQ(test::query_value(url_, "SELECT basal_metabolic_rate::text FROM withings_measurements"), "1650");

  // Puts one wrong value into an otherwise valid record and returns the error text. An unexpected
  // success gets a prefix, so it cannot be mistaken for an error.
  auto refused = [&](const std::string& key, Json value) {
    Json r = record("2024-03-02");
    r[key] = value;
    auto got = commands_.invoke("withings_sync_to_supabase", batch({r}));
    return got ? "success " + *got : got.error().text();
  };
  const std::string prefix = "invalid args `request` for command `withings_sync_to_supabase`: ";
  EXPECT_EQ(refused("basal_metabolic_rate", 1650.5), prefix + "invalid type: floating point `1650.5`, expected i32");
  // A whole number written as floating point is refused as well: the JSON type decides, not the
  // value.
  EXPECT_EQ(refused("basal_metabolic_rate", 1650.0), prefix + "invalid type: floating point `1650.0`, expected i32");
  // One more than the largest i32, 2147483647, so the type is right but the value is out of range.
  EXPECT_TRUE(refused("basal_metabolic_rate", 2147483648LL).starts_with(prefix + "invalid value: integer `2147483648`"));
  EXPECT_EQ(refused("body_water_percent", "55"), prefix + "invalid type: string \"55\", expected f64");
  EXPECT_EQ(refused("device_id", 5), prefix + "invalid type: integer `5`, expected a string");
  EXPECT_EQ(commands_.error("withings_sync_to_supabase", {{"request", Json::object()}}),
            prefix + "missing field `measurements`");
  EXPECT_EQ(commands_.error("withings_sync_to_supabase", batch({{{"measurement_date", "2024-03-01"}}})),
            prefix + "missing field `measurement_timestamp`");

  // A record may also arrive as an array, its values matched to the fields by position. All 15
  // places must be filled, with null for fields left empty; the 1500 stands in twelfth place.
  Json positional = Json::array({"2024-03-05", "2024-03-05T07:00:00Z", 80, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, 1500, "d", nullptr, Json{{"k", 1}}});
  EXPECT_EQ(sync({positional})["new_measurements"], 1);
  // Without its last element the array has 14 values and is refused, even though that element is
  // an optional field in the named form.
  positional.erase(positional.size() - 1);
  EXPECT_EQ(commands_.error("withings_sync_to_supabase", batch({positional})),
            prefix + "invalid length 14, expected struct WithingsMeasurementRequest with 15 elements");
  // The first valid record and the positional one; none of the refused uploads left a row.
  EXPECT_EQ(rows(), 2);
}

TEST_F(Measurements, RawDataIsStoredAsItsJsonValue) {
  // Pairs of the value sent and the text PostgreSQL gives back for it. A JSON string keeps its
  // quotes, while a JSON null is stored as SQL NULL and not as the jsonb value null.
  const std::vector<std::pair<Json, std::optional<std::string>>> cases{
      {Json{{"measures", Json::array({1, 2})}}, R"({"measures": [1, 2]})"},
      {Json::array({1, "a"}), R"([1, "a"])"},
      {"text", R"("text")"},
      {12.5, "12.5"},
      {nullptr, std::nullopt},
  };
  int n = 1;
  for (const auto& [raw, stored] : cases) {
    std::string date = "2024-05-0" + std::to_string(n++);
    Json r = record(date);
    r["raw_data"] = raw;
    sync({r});
    EXPECT_EQ(test::query_value(url_, "SELECT raw_data::text FROM withings_measurements WHERE measurement_date = $1",
                                {date}),
              stored)
        << raw;
  }
}

TEST_F(Measurements, EmptyTableAnswers) {
  EXPECT_EQ(commands_.invoke("get_withings_measurements"), "[]");
  EXPECT_EQ(commands_.invoke("get_withings_measurement_count"), "0");
  EXPECT_EQ(commands_.invoke("get_withings_last_measurement_date"), "null");
  // With no rows the averages and extremes are left out instead of being null, and the total is a
  // floating point number like the other statistics.
  EXPECT_EQ(commands_.invoke("get_withings_statistics", {{"days", 30}}), R"({"total_measurements":0.0})");
}

TEST_F(Measurements, ListsNewestFirstWithBoundsAndLimit) {
  // The offset and the fraction test the conversion: 09:15:00.250+02:00 must come back as
  // 07:15:00.250Z.
  Json full = record("2024-03-01", 80.0, "2024-03-01T09:15:00.250+02:00");
  // The percentages for water and fat-free mass are not sent, yet the list returns them derived
  // from the weight of 80 kg: 40 / 80 gives 50.0 and 60 / 80 gives 75.0.
  full.update(Json{{"body_fat_percent", 20.5}, {"fat_free_mass_kg", 60.0}, {"body_water_kg", 40.0},
                   {"basal_metabolic_rate", 1700}, {"raw_data", {{"grp", 1}}}});
  sync({full, record("2024-03-02", 81.0, "2024-03-02T07:15:00Z"), record("2024-03-03"), record("2024-02-28")});
  // The end date leaves 2024-03-01 and 2024-02-28, and the limit then keeps the newer one.
  // Applying the limit first would pick 2024-03-03 and leave nothing.
  Json one = list({{"endDate", "2024-03-01"}, {"limit", 1}});
  ASSERT_EQ(one.size(), 1u);
  // The id differs from run to run, so it is removed before the exact comparison. In that
  // comparison raw_data is null although a value was uploaded: the list does not return it.
  one[0].erase("id");
  EXPECT_EQ(one[0].dump(),
            R"({"basal_metabolic_rate":1700,"bmi":null,"body_fat_percent":20.5,"body_water_kg":40.0,)"
            R"("body_water_percent":50.0,"bone_mass_kg":null,"device_id":"dev-1","fat_free_mass_kg":60.0,)"
            R"("fat_free_mass_percent":75.0,"fat_mass_kg":null,"measurement_date":"2024-03-01",)"
            R"("measurement_timestamp":"2024-03-01T07:15:00.250Z","muscle_mass_kg":null,"raw_data":null,)"
            R"("visceral_fat":null,"weight_kg":80.0,"withings_user_id":"u-9"})");
  // Checks the raw text, since parsing and dumping again sorts the keys and would hide that id
  // comes first. A timestamp without a fraction is written without one.
  auto text = commands_.ok("get_withings_measurements", {{"startDate", "2024-03-02"}, {"endDate", "2024-03-02"}});
  EXPECT_TRUE(text.starts_with(R"([{"id":)")) << text;
  EXPECT_NE(text.find(R"("measurement_timestamp":"2024-03-02T07:15:00Z","weight_kg":81.0,)"), std::string::npos)
      << text;

  using Dates = std::vector<std::string>;
  EXPECT_EQ(listed_dates(), (Dates{"2024-03-03", "2024-03-02", "2024-03-01", "2024-02-28"}));
  EXPECT_EQ(listed_dates({{"startDate", "2024-03-01"}, {"endDate", "2024-03-02"}}), (Dates{"2024-03-02", "2024-03-01"}));
  // Bounds in the wrong order give an empty list, not an error.
  EXPECT_EQ(listed_dates({{"startDate", "2024-03-03"}, {"endDate", "2024-03-01"}}), Dates{});
  EXPECT_EQ(listed_dates({{"limit", 0}}), Dates{});
  EXPECT_EQ(listed_dates({{"startDate", "2024-03-02"}, {"endDate", nullptr}, {"limit", 5}}),
            (Dates{"2024-03-03", "2024-03-02"}));
  // A start date that cannot be read as a plain date raises no error, unlike one of the wrong JSON
  // type further down.
  for (std::string ignored : {"2024-02-30", "2024-03-01T08:00:00Z", ""})
    EXPECT_EQ(listed_dates({{"startDate", ignored}, {"limit", 2}}), (Dates{"2024-03-03", "2024-03-02"})) << ignored;

  // A negative limit is a valid i64, so it passes the argument check and is refused only by the
  // database. The fractional limit below never gets that far.
  auto negative = commands_.error("get_withings_measurements", {{"limit", -1}});
  EXPECT_TRUE(negative.starts_with("Failed to get measurements: Failed to fetch measurements: error returned from "
                                   "database: "))
      << negative;
  EXPECT_EQ(commands_.error("get_withings_measurements", {{"limit", 2.5}}),
            "invalid args `limit` for command `get_withings_measurements`: invalid type: floating point `2.5`, "
            "expected i64");
  EXPECT_EQ(commands_.error("get_withings_measurements", {{"startDate", 20240301}}),
            "invalid args `startDate` for command `get_withings_measurements`: invalid type: integer `20240301`, "
            "expected a string");
  // The count does not take a limit: the extra argument is ignored and all four rows are counted.
  EXPECT_EQ(commands_.invoke("get_withings_measurement_count", {{"limit", 1}}), "4");
  EXPECT_EQ(commands_.invoke("get_withings_last_measurement_date"), "\"2024-03-03\"");
}

TEST_F(Measurements, StatisticsCoverTodayAndTheDaysBefore) {
  // With days = 7 the row seven days back still counts and the one eight days back does not; its
  // 99.0 would show up as the maximum. Tomorrow's row counts too, as there is no upper bound:
  // (80.0 + 80.5 + 80.5) / 3 = 80.33.
  sync({record(day(0), 80.0), record(day(-7), 80.5), record(day(1), 80.5), record(day(-8), 99.0)});
  Json week = commands_.ok_json("get_withings_statistics", {{"days", 7}});
  EXPECT_EQ(week.dump(),
            R"({"avg_weight":80.33333333333333,"max_weight":80.5,"min_weight":80.0,"total_measurements":3.0})");
  // Zero days starts the range today, leaving today and tomorrow; minus one starts it tomorrow,
  // leaving one row.
  EXPECT_EQ(commands_.ok_json("get_withings_statistics", {{"days", 0}})["total_measurements"], 2.0);
  EXPECT_EQ(commands_.ok_json("get_withings_statistics", {{"days", -1}})["total_measurements"], 1.0);

  Json full = record(day(-1), 80.25);
  full.update(Json{{"body_fat_percent", 21.0}, {"muscle_mass_kg", 35.5}, {"visceral_fat", 7.0},
                   {"basal_metabolic_rate", 1650}});
  // Emptied first so that the single full record alone determines every average.
  test::truncate_tables(url_, {"withings_measurements"});
  sync({full});
  EXPECT_EQ(commands_.ok("get_withings_statistics", {{"days", 3}}),
            R"({"avg_bmr":1650.0,"avg_body_fat":21.0,"avg_muscle_mass":35.5,"avg_visceral_fat":7.0,)"
            R"("avg_weight":80.25,"max_weight":80.25,"min_weight":80.25,"total_measurements":1.0})");

  // The largest i64 passes the argument check, so the failure comes from the database and is
  // reported as an error instead of an empty result.
  auto huge = commands_.error("get_withings_statistics", {{"days", 9223372036854775807LL}});
  EXPECT_TRUE(huge.starts_with("Failed to get statistics: Failed to get statistics: error returned from database: "))
      << huge;
  EXPECT_EQ(commands_.error("get_withings_statistics", {{"days", "7"}}),
            "invalid args `days` for command `get_withings_statistics`: invalid type: string \"7\", expected i64");
}

}  // namespace
