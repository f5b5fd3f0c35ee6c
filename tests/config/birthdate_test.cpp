#include "config/birthdate.h"

#include <gtest/gtest.h>

#include "config/register.h"
#include "platform/store/store.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/file_size_limit.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::config {
namespace {

using Json = json::Value;

class Birthdate : public ::testing::Test {
 protected:
  halvo::test::ScopedDataDirs dirs_;
  halvo::test::CommandHarness commands_{register_settings_commands};
};

TEST_F(Birthdate, AbsentOrNonTextReadsAsNull) {
  EXPECT_EQ(commands_.ok("get_birthdate"), "null");
  auto s = store::Store::open(kUserSettingsFile);
  ASSERT_THAT(s, IsOk());
  (*s)->set("birthdate", 19900517);
  (*s)->set("other", "kept");
  EXPECT_EQ(commands_.ok("get_birthdate"), "null");
}

TEST_F(Birthdate, SavedTextIsReadWithThePattern) {
  struct Case {
    const char* saved;
    const char* answer;  // JSON text, or the error
    bool ok;
  } cases[] = {
      {"1990-05-17", "\"1990-05-17\"", true},
      {"1990-5-7", "\"1990-05-07\"", true},
      {"2024-02-29", "\"2024-02-29\"", true},
      {"", "Invalid date format: premature end of input", false},
      {"1990-05", "Invalid date format: premature end of input", false},
      {"17.05.1990", "Invalid date format: input contains invalid characters", false},
      {"1990/05/17", "Invalid date format: input contains invalid characters", false},
      {"1990-02-30", "Invalid date format: input is out of range", false},
      {"1990-13-01", "Invalid date format: input is out of range", false},
      {"1990-05-17T00:00:00", "Invalid date format: trailing input", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(commands_.ok("save_birthdate", {{"date", c.saved}}), "null") << c.saved;
    auto r = commands_.invoke("get_birthdate");
    if (c.ok) {
      ASSERT_THAT(r, IsOk()) << c.saved;
      EXPECT_EQ(*r, c.answer) << c.saved;
    } else {
      ASSERT_FALSE(r) << c.saved << " -> " << *r;
      EXPECT_EQ(r.error().text(), c.answer) << c.saved;
    }
  }
  auto stored = halvo::test::read_file(dirs_.data() / "user_settings.json");
  EXPECT_EQ(Json::parse(stored).at("birthdate"), "1990-05-17T00:00:00") << "stored unchanged";
}

TEST_F(Birthdate, OtherKeysSurviveAndArgumentsAreChecked) {
  auto s = store::Store::open(kUserSettingsFile);
  ASSERT_THAT(s, IsOk());
  (*s)->set("theme", "dark");
  ASSERT_TRUE((*s)->save());
  ASSERT_TRUE(commands_.invoke("save_birthdate", {{"date", "2000-01-01"}}));
  EXPECT_EQ(Json::parse(halvo::test::read_file(dirs_.data() / "user_settings.json")).at("theme"), "dark");
  EXPECT_FALSE(commands_.invoke("save_birthdate", {{"date", 5}}));
  EXPECT_FALSE(commands_.invoke("save_birthdate"));
  EXPECT_EQ(commands_.ok("get_birthdate"), "\"2000-01-01\"");
}

// A full disk: the answer is the store's own text, which says what could not
// be written and why; the refused value reaches neither the file nor the open store.
TEST_F(Birthdate, AFailedSaveSaysWhatCouldNotBeWritten) {
  ASSERT_TRUE(commands_.invoke("save_birthdate", {{"date", "1990-05-17"}}));
  Result<std::string> r;
  {
    halvo::test::ScopedFileSizeLimit full(1);
    r = commands_.invoke("save_birthdate", {{"date", "2001-02-03"}});
  }
  ASSERT_FALSE(r);
  const auto file = dirs_.data() / "user_settings.json";
  EXPECT_EQ(r.error().text(), "Io(Cannot write " + file.string() + ": File too large)");
  EXPECT_EQ(Json::parse(halvo::test::read_file(file)).at("birthdate"), "1990-05-17");
  EXPECT_EQ(commands_.ok("get_birthdate"), "\"1990-05-17\"");
}

}  // namespace
}  // namespace halvo::config
