#include "platform/secrets/credentials.h"

#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "platform/paths/scratch.h"

namespace halvo::secrets {
namespace {

using platform_test::Scratch;

TEST(CredentialsTest, EntriesAreKeptProtectedAndCanBeRemoved) {
  Scratch s;
  env::ScopedOverride data("HALVO_DATA_DIR", (s / "data").string());
  EXPECT_EQ(read_credential("chat_api_key").value(), std::nullopt);
  ASSERT_TRUE(write_credential("chat_api_key", "sk-very-secret"));
  EXPECT_EQ(read_credential("chat_api_key").value(), "sk-very-secret");

  std::string file = Scratch::read(s / "data/halvo_credentials.json");
  EXPECT_EQ(file.find("sk-very-secret"), std::string::npos);
  EXPECT_NE(file.find("chat_api_key"), std::string::npos);

  ASSERT_TRUE(delete_credential("chat_api_key"));
  ASSERT_TRUE(delete_credential("chat_api_key"));  // already gone: fine
  EXPECT_EQ(read_credential("chat_api_key").value(), std::nullopt);
  EXPECT_EQ(nlohmann::json::parse(Scratch::read(s / "data/halvo_credentials.json")), nlohmann::json::object());
}

}  // namespace
}  // namespace halvo::secrets
