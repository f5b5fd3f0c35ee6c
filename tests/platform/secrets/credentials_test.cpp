/*
 * Saves, reads and deletes credentials in a store file under a temporary folder and compares the
 * answers with what the file holds. HALVO_DATA_DIR is overridden before the first call, which
 * sends the store to that folder. The second test makes saving fail through a file size limit and
 * checks that neither the file nor later reads and saves pick up the failed change.
 */
#include "platform/secrets/credentials.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/env/env.h"
#include "platform/paths/scratch.h"
#include "support/json/value.h"
#include "testkit/file_size_limit.h"

namespace halvo::secrets {
namespace {

using platform_test::Scratch;

TEST(CredentialsTest, EntriesAreKeptProtectedAndCanBeRemoved) {
  Scratch s;
  env::ScopedOverride data("HALVO_DATA_DIR", (s / "data").string());
  // An entry that does not exist is an empty optional, not an error.
  EXPECT_EQ(read_credential("chat_api_key").value(), std::nullopt);
  ASSERT_TRUE(write_credential("chat_api_key", "sk-very-secret"));
  EXPECT_EQ(read_credential("chat_api_key").value(), "sk-very-secret");

  std::string file = Scratch::read(s / "data/halvo_credentials.json");
  // The value must not be readable in the file, while the entry's name stays in plain text.
  EXPECT_EQ(file.find("sk-very-secret"), std::string::npos);
  EXPECT_NE(file.find("chat_api_key"), std::string::npos);

  ASSERT_TRUE(delete_credential("chat_api_key"));
  ASSERT_TRUE(delete_credential("chat_api_key"));  // already gone: fine
  EXPECT_EQ(read_credential("chat_api_key").value(), std::nullopt);
  // Removing the last entry leaves an empty JSON object; the file itself stays.
  EXPECT_EQ(json::Value::parse(Scratch::read(s / "data/halvo_credentials.json")), json::Value::object());
}

// A credential store file that cannot be written says so before the store's
// own error; the file and the store keep what they had, also for the next save.
TEST(CredentialsTest, AFailedSaveCarriesItsContext) {
  Scratch s;
  env::ScopedOverride data("HALVO_DATA_DIR", (s / "data").string());
  ASSERT_TRUE(write_credential("kept", "old"));
  const std::string before = Scratch::read(s / "data/halvo_credentials.json");
  struct Case {
    const char* name;
    std::function<Status()> run;
  };
  const Case cases[] = {
      {"write", [] { return write_credential("new", "value"); }},
      {"delete", [] { return delete_credential("kept"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Status r;
    {
      // The inner scope lifts the limit before the checks, so it strikes the save alone.
      halvo::test::ScopedFileSizeLimit full(1);
      r = c.run();
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Credential Store Save Error: Io(Cannot write " + (s / "data/halvo_credentials.json").string() +
                             ": File too large)");
    EXPECT_EQ(Scratch::read(s / "data/halvo_credentials.json"), before);
    EXPECT_EQ(read_credential("kept").value(), "old");
    EXPECT_EQ(read_credential("new").value(), std::nullopt);
  }
  // A failed "new" or a failed delete of "kept" that lingered in memory would reach the file with
  // this save.
  ASSERT_TRUE(write_credential("other", "x"));
  EXPECT_EQ(read_credential("kept").value(), "old");
  EXPECT_EQ(read_credential("new").value(), std::nullopt);
  const json::Value file = json::Value::parse(Scratch::read(s / "data/halvo_credentials.json"));
  EXPECT_TRUE(file.contains("kept"));
  EXPECT_FALSE(file.contains("new"));
}

}  // namespace
}  // namespace halvo::secrets
