// Capacity settings in timehalvo_settings: what counts as a value, the table defaults, and the
// save that writes float forms and revives soft-deleted rows.
#include "config/settings_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/planning_config.h"
#include "planning_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::config::testing {
namespace {

using SettingsTable = PlanningDb;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Settings is filled by position here: weekday capacity, weekend capacity, minimum chunk hours,
// chunk size, then the chunk limit per task.
TEST_F(SettingsTable, EmptyOrOnlySoftDeletedRowsGiveTheTableDefaults) {
  auto empty = load_settings(cell_);
  ASSERT_THAT(empty, IsOk());
  EXPECT_EQ(*empty, (Settings{5.0, 8.0, 0.5, 1.0, 3}));

  // The deleted rows hold 6 and 9 where the defaults are 5.0 and 3, so a loader that overlooked
  // deleted_at would give a different result.
  sql("INSERT INTO timehalvo_settings (category, key, value, deleted_at) VALUES "
      "('capacity', 'daily_capacity_weekday', '6', now()), ('chunks', 'max_chunk_per_task', '9', now())");
  EXPECT_EQ(load_settings(cell_).value(), (Settings{5.0, 8.0, 0.5, 1.0, 3}));
}

// Each case stores one row and compares the whole Settings, so a value that does not count must
// leave its own field at the default, must not spill into another field and must not fail the
// load.
TEST_F(SettingsTable, StoredValuesCountByTheirJsonForm) {
  struct Case {
    const char* category;
    const char* key;
    const char* value;
    Settings expected;
  };
  const Settings d{5.0, 8.0, 0.5, 1.0, 3};
  // Works on a copy of d, so a case differs from the defaults only in the field its lambda sets.
  auto with = [&](auto change) {
    Settings s = d;
    change(s);
    return s;
  };
  // The four float keys take any JSON number: 6 reads as 6.0, and -2 is not clamped. The chunk
  // limit takes only whole numbers that fit 32 unsigned bits, so 4294967295 is kept and 4294967296
  // falls back to 3. jsonb keeps the fraction of 4.0, which is why that value can be told apart
  // from 4 and is turned down.
  const Case cases[] = {
      {"capacity", "daily_capacity_weekday", "6", with([](Settings& s) { s.daily_capacity_weekday = 6.0; })},
      {"capacity", "daily_capacity_weekday", "\"6\"", d},
      {"capacity", "daily_capacity_weekend", "-2", with([](Settings& s) { s.daily_capacity_weekend = -2.0; })},
      {"chunks", "minimum_chunk_hours", "0.25", with([](Settings& s) { s.minimum_chunk_hours = 0.25; })},
      {"chunks", "chunk_size", "1.5e0", with([](Settings& s) { s.chunk_size = 1.5; })},
      {"chunks", "chunk_size", "null", d},
      {"chunks", "max_chunk_per_task", "4", with([](Settings& s) { s.max_chunk_per_task = 4; })},
      {"chunks", "max_chunk_per_task", "4294967295", with([](Settings& s) { s.max_chunk_per_task = 4294967295u; })},
      {"chunks", "max_chunk_per_task", "4294967296", d},  // not its low 32 bits (0)
      {"chunks", "max_chunk_per_task", "4294967299", d},  // not 3 by accident of the low bits either
      {"chunks", "max_chunk_per_task", "4.0", d},
      {"chunks", "max_chunk_per_task", "-1", d},
      {"chunks", "max_chunk_per_task", "\"4\"", d},
      {"Capacity", "daily_capacity_weekday", "6", d},
      {"capacity", "Daily_capacity_weekday", "6", d},
      {"capacity", "minimum_chunk_hours", "6", d},  // a key of the other category
      {"capacity", "something_else", "6", d},
  };
  for (const Case& c : cases) {
    // Without this the rows of earlier cases would stay: the weekday value 6 of the first case
    // would still be in the table when later cases expect the defaults.
    halvo::test::truncate_tables(url_, {"timehalvo_settings"});
    halvo::test::query(url_, "INSERT INTO timehalvo_settings (category, key, value) VALUES ($1, $2, $3::jsonb)",
                       {c.category, c.key, c.value});
    auto s = load_settings(cell_);
    ASSERT_THAT(s, IsOk());
    EXPECT_EQ(*s, c.expected) << c.category << "/" << c.key << " = " << c.value;
  }
}

TEST_F(SettingsTable, SaveWritesFloatFormsAndRevivesSoftDeletedRows) {
  // The old value 9 differs from the 6.0 saved below, so the revived row must also take the new
  // value.
  sql("INSERT INTO timehalvo_settings (category, key, value, deleted_at) VALUES "
      "('capacity', 'daily_capacity_weekday', '9', now())");
  // 1e16 comes back from the database as 10000000000000000, which still reads as the same float.
  const Settings saved{6.0, 2.5, 0.0, 1e16, 7};
  auto done = save_app_config_record(WorkspaceConfig{saved, {}}, cell_);
  ASSERT_THAT(done, IsOk());

  // One row for each of the five settings. A weekday row inserted beside the deleted one would
  // make six.
  EXPECT_EQ(count("timehalvo_settings"), 5);
  EXPECT_EQ(count("timehalvo_settings", "deleted_at IS NOT NULL"), 0);
  // The text of the jsonb value shows the stored form, which a numeric comparison would hide: 6.0
  // and 6 are equal as numbers but differ here.
  auto stored = halvo::test::query(url_, "SELECT key, value::text AS v FROM timehalvo_settings ORDER BY key");
  std::vector<std::string> texts;
  for (std::size_t r = 0; r < stored.rows.size(); ++r)
    texts.push_back(*stored.at(r, "key") + "=" + *stored.at(r, "v"));
  EXPECT_EQ(texts, (std::vector<std::string>{"chunk_size=10000000000000000", "daily_capacity_weekday=6.0",
                                             "daily_capacity_weekend=2.5", "max_chunk_per_task=7",
                                             "minimum_chunk_hours=0.0"}));
  // chunk_size is now stored without a fraction, so this round trip also needs the rule that a
  // float key accepts an integer form.
  EXPECT_EQ(load_settings(cell_).value(), saved);
}

TEST_F(SettingsTable, AFailingSettingsQueryIsAnErrorNotDefaults) {
  // With the table renamed the connection still works but the query fails, which must stay
  // distinct from an empty table, where the defaults apply.
  sql("ALTER TABLE timehalvo_settings RENAME TO timehalvo_settings_away");
  // Renames the table back when the test's scope ends. A failing ASSERT returns from the test body
  // early, so a plain statement at the end could be skipped and leave the database without its
  // table.
  struct Back {
    std::string url;
    ~Back() { halvo::test::exec_sql(url, "ALTER TABLE timehalvo_settings_away RENAME TO timehalvo_settings"); }
  } back{url_};

  auto s = load_settings(cell_);
  ASSERT_FALSE(s);
  EXPECT_THAT(s, HasError(StartsWith("Query error: error returned from database: ")));
  EXPECT_THAT(s, HasError(HasSubstr("timehalvo_settings")));
  // The settings error passes unchanged through the loader of the whole configuration and through
  // the command, with no prefix added on the way.
  EXPECT_EQ(load_app_config(cell_).error().text(), s.error().text());
  EXPECT_EQ(commands_.error("load_workspace_config"), s.error().text());

  // The diagnostics see the table gone and say so without counting.
  EXPECT_EQ(commands_.ok("debug_settings_table"), R"({"error":"Table does not exist","table_exists":false})");
  // This command succeeds even though the settings cannot be read: it puts the failure under its
  // own key and still reports the workspaces, here none.
  auto content = Json::parse(commands_.ok("debug_database_content"));
  EXPECT_EQ(content["settings_error"], s.error().text());
  EXPECT_EQ(content["workspaces"], Json::object());
}

}  // namespace
}  // namespace halvo::config::testing
