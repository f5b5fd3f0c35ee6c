#include "shared/token_commands/token_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/store/store.h"
#include "shared/token_commands/register.h"
#include "shared/token_manager/token_events.h"
#include "shared/token_manager/token_fixture.h"
#include "testkit/command_harness.h"
#include "testkit/event_recorder.h"
#include "testkit/file_size_limit.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::token_commands;
using J = json::Value;

namespace {

using ::testing::StartsWith;

constexpr const char* kStamp = "1700000000";

class TokenCommands : public test::TokenTest {
 protected:
  static J withings() { return J{{"params", {{"provider", "withings"}}}}; }
  static J store_request(J fields) {
    J r{{"providerName", "withings"}, {"access_token", "acc"}, {"refresh_token", "ref"}};
    r.update(fields);
    return J{{"request", r}};
  }

  halvo::test::CommandHarness commands_{register_token_commands};
};

TEST_F(TokenCommands, IsAuthenticatedOnAFreshDataFolder) {
  EXPECT_EQ(commands_.ok("is_authenticated", withings()),
            std::string(R"({"success":true,"data":false,"error":null,"timestamp":)") + kStamp + "}");
  J file = read_json(config_file());
  EXPECT_EQ(file["provider:withings"]["client_id"], "your_withings_client_id");
  EXPECT_EQ(file["provider:withings"]["client_secret"], "your_withings_client_secret");
  for (J params : {J{{"providerName", "withings"}}, J{{"provider_name", "withings"}}, J::array({"withings"})})
    EXPECT_EQ(commands_.ok_json("is_authenticated", J{{"params", params}})["success"], true) << params;
}

TEST_F(TokenCommands, OtherProvidersAreRefusedInTheAnswer) {
  EXPECT_EQ(commands_.ok("is_authenticated", J{{"params", {{"provider", "Withings"}}}}),
            std::string(R"({"success":false,"data":null,"error":"Unsupported provider: Withings","timestamp":)") +
                kStamp + "}");
  for (auto name : {"get_token_status", "clear_tokens", "is_refreshing", "get_provider_config", "start_event_listener",
                    "test_token_manager", "wait_for_refresh_completion", "get_provider_info"}) {
    J a = commands_.ok_json(name, J{{"params", {{"provider", "oura"}}}});
    EXPECT_EQ(a["success"], false) << name;
    EXPECT_EQ(a["error"], "Unsupported provider: oura") << name;
    EXPECT_TRUE(a["data"].is_null()) << name;
  }
  EXPECT_EQ(commands_.ok_json("get_stored_tokens", J{{"provider", ""}})["error"], "Unsupported provider: ");
  EXPECT_EQ(commands_.ok_json(
                "store_tokens",
                J{{"request",
                   {{"provider", "x"}, {"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 1}}}})["error"],
            "Unsupported provider: x");
  // Nothing was touched.
  EXPECT_FALSE(std::filesystem::exists(config_file()));
  EXPECT_FALSE(std::filesystem::exists(token_file()));
}

TEST_F(TokenCommands, ProviderArgumentErrorsNameProviderName) {
  EXPECT_EQ(commands_.error("is_authenticated", J{{"params", J::object()}}),
            "invalid args `params` for command `is_authenticated`: missing field `provider_name`");
  EXPECT_EQ(
      commands_.error("is_authenticated", J{{"params", {{"provider", "withings"}, {"provider_name", "withings"}}}}),
      "invalid args `params` for command `is_authenticated`: duplicate field `provider_name`");
  EXPECT_TRUE(commands_.invoke("get_token_status", J{{"params", {{"provider", 1}}}})
                  .error().text()
                  .starts_with("invalid args `params` for command `get_token_status`: invalid type: integer `1`"));
  EXPECT_TRUE(
      commands_.error("clear_tokens", J::object()).starts_with("invalid args `params` for command `clear_tokens`"));
  EXPECT_FALSE(std::filesystem::exists(config_file()));
}

TEST_F(TokenCommands, StoredTokensAndTheirStatus) {
  struct Case {
    J expires_in;
    const char* status;
  };
  for (const Case& c : {Case{600, "valid"}, Case{30, "expired"}, Case{-1, "expired"}}) {
    EXPECT_TRUE(commands_.ok_json("store_tokens", store_request({{"expires_in", c.expires_in}}))["data"].is_null());
    EXPECT_EQ(
        commands_.ok("get_token_status", withings()),
        std::string(R"({"success":true,"data":{"status":")") + c.status +
            R"(","message":"Token status retrieved successfully","requires_reauth":false,"is_refreshing":false,)"
            R"("expires_at":null,"expires_in_seconds":null,"expires_in_days":null,"user_id":null,"last_refresh":null},)"
            R"("error":null,"timestamp":)" +
            kStamp + "}");
  }
  EXPECT_EQ(commands_.ok_json("is_authenticated", withings())["data"], true);
}

TEST_F(TokenCommands, StoreTokensComputesExpiriesFromTheClock) {
  commands_.ok_json("store_tokens", store_request({{"expires_in", 3600}, {"token_type", "Bearer"}}));
  EXPECT_EQ(commands_.ok("get_stored_tokens", J{{"provider", "withings"}}),
            std::string(R"({"success":true,"data":{"access_token":"acc","refresh_token":"ref","expires_in":3600,)"
                        R"("expires_at":1700003600,"refresh_expires_at":null},"error":null,"timestamp":)") +
                kStamp + "}");

  commands_.ok_json("store_tokens",
                    store_request({{"expires_in", 3600}, {"expires_at", 42}, {"refresh_expires_in", 100}}));
  J t = commands_.ok_json("get_stored_tokens", J{{"provider", "withings"}})["data"];
  EXPECT_EQ(t["expires_at"], 42);
  EXPECT_EQ(t["refresh_expires_at"], test::kNow + 100);

  commands_.ok_json(
      "store_tokens",
      store_request(
          {{"expires_in", 1}, {"expires_at", nullptr}, {"refresh_expires_in", 100}, {"refresh_expires_at", 7}}));
  t = commands_.ok_json("get_stored_tokens", J{{"provider", "withings"}})["data"];
  EXPECT_EQ(t["expires_at"], test::kNow + 1);
  EXPECT_EQ(t["refresh_expires_at"], 7);

  // Positional form: seven members, nulls for the optional ones.
  commands_.ok_json("store_tokens", J{{"request", J::array({"withings", "a2", "r2", 10, nullptr, nullptr, nullptr})}});
  EXPECT_EQ(commands_.ok_json("get_stored_tokens", J{{"provider", "withings"}})["data"]["access_token"], "a2");
}

TEST_F(TokenCommands, StoreTokensRefusesWhatItCannotRead) {
  const std::string prefix = "invalid args `request` for command `store_tokens`: ";
  for (J bad : {J(600.0), J("3600"), J::parse("9223372036854775808"), J(3600.5)})
    EXPECT_TRUE(commands_.error("store_tokens", store_request({{"expires_in", bad}})).starts_with(prefix + "invalid "))
        << bad;
  EXPECT_EQ(commands_.error("store_tokens", J{{"request", J::array({"withings", "a", "r", 1, nullptr, nullptr})}}),
            prefix + "invalid length 6, expected struct StoreTokensRequest with 7 elements");
  EXPECT_EQ(commands_.error("store_tokens",
                            J{{"request", J::array({"withings", "a", "r", 1, nullptr, nullptr, nullptr, 1})}}),
            prefix + "invalid length 8, expected fewer elements in array");
  EXPECT_EQ(commands_.error("store_tokens", J{{"request", {{"provider", "withings"}, {"provider_name", "withings"}}}}),
            prefix + "duplicate field `provider_name`");
  EXPECT_FALSE(std::filesystem::exists(token_file()));
}

TEST_F(TokenCommands, ExpiryBeyondTheIntegerRangeIsRefused) {
  auto r = commands_.invoke("store_tokens", store_request({{"expires_in", INT64_MAX}}));
  EXPECT_EQ(r.error().text(), "Failed to store tokens: expires_in 9223372036854775807 is out of range for an expiry time");
  r = commands_.invoke("store_tokens", store_request({{"expires_in", 1}, {"refresh_expires_in", INT64_MAX}}));
  EXPECT_EQ(r.error().text(),
            "Failed to store tokens: refresh_expires_in 9223372036854775807 is out of range for an expiry time");
  EXPECT_EQ(commands_.ok_json("is_authenticated", withings())["data"], false);
  // A given expires_at needs no sum.
  EXPECT_TRUE(
      commands_.ok_json("store_tokens", store_request({{"expires_in", INT64_MAX}, {"expires_at", 5}}))["success"]);
}

TEST_F(TokenCommands, UnreadableTokenRecord) {
  store::Store::open("halvo_oauth_tokens.json").value()->set("tokens:withings", J{{"expires_at", "soon"}});
  EXPECT_EQ(commands_.ok_json("is_authenticated", withings())["data"], true);
  EXPECT_EQ(commands_.error("get_stored_tokens", J{{"provider", "withings"}}),
            "Failed to get stored tokens: Failed to deserialize tokens: invalid type: string \"soon\", expected i64");
  EXPECT_TRUE(commands_.invoke("get_token_status", withings())
                  .error().text()
                  .starts_with("Failed to get token status: Failed to deserialize tokens: "));
  EXPECT_TRUE(commands_.invoke("test_token_manager", withings())
                  .error().text()
                  .starts_with("Failed to get token status: Failed to deserialize tokens: "));
}

TEST_F(TokenCommands, MissingTokensAndClearing) {
  EXPECT_EQ(commands_.error("get_stored_tokens", J{{"provider", "withings"}}),
            "Failed to get stored tokens: No tokens found for provider: withings");
  EXPECT_EQ(commands_.ok_json("test_token_manager", withings())["data"], "Status: Expired, Refreshing: false");
  EXPECT_EQ(commands_.ok("clear_tokens", withings()),
            std::string(R"({"success":true,"data":null,"error":null,"timestamp":)") + kStamp + "}");
  EXPECT_TRUE(std::filesystem::exists(token_file()));

  commands_.ok_json("store_tokens", store_request({{"expires_in", 600}}));
  EXPECT_EQ(commands_.ok_json("test_token_manager", withings())["data"], "Status: Valid, Refreshing: false");
  commands_.ok_json("clear_tokens", withings());
  EXPECT_EQ(commands_.ok_json("is_authenticated", withings())["data"], false);

  block_saves(token_file());
  EXPECT_TRUE(
      commands_.error("clear_tokens", withings()).starts_with("Failed to clear tokens: Token Store Save Error: "));
  EXPECT_TRUE(commands_.invoke("store_tokens", store_request({{"expires_in", 1}}))
                  .error().text()
                  .starts_with("Failed to store tokens: Token Store Save Error: "));
}

// A full disk refuses the save: store_tokens says so, get_stored_tokens answers the tokens
// stored before, and the next save of the token file does not write the refused ones.
TEST_F(TokenCommands, ARefusedSaveKeepsTheStoredTokens) {
  commands_.ok_json("store_tokens", store_request({{"expires_in", 3600}}));
  const std::string stored = commands_.ok("get_stored_tokens", J{{"provider", "withings"}});
  const std::string before = halvo::test::read_file(token_file());
  Result<std::string> r;
  {
    halvo::test::ScopedFileSizeLimit full(1);
    r = commands_.invoke("store_tokens", store_request({{"access_token", "refused"}, {"expires_in", 60}}));
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Failed to store tokens: Token Store Save Error: Io(Cannot write " + token_file().string() +
                ": File too large)");
  EXPECT_EQ(halvo::test::read_file(token_file()), before);
  EXPECT_EQ(commands_.ok("get_stored_tokens", J{{"provider", "withings"}}), stored);

  // The next save of the file: the refused tokens never reach it.
  store::Store::open("halvo_oauth_tokens.json").value()->set("unrelated", 1);
  ASSERT_TRUE(store::Store::open("halvo_oauth_tokens.json").value()->save());
  EXPECT_EQ(commands_.ok("get_stored_tokens", J{{"provider", "withings"}}), stored);
  EXPECT_EQ(read_json(token_file())["tokens:withings"], J::parse(before)["tokens:withings"]);

  // A refused clearing keeps them as well.
  {
    halvo::test::ScopedFileSizeLimit full(1);
    r = commands_.invoke("clear_tokens", withings());
  }
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("Failed to clear tokens: Token Store Save Error: Io(Cannot write ")));
  EXPECT_EQ(commands_.ok("get_stored_tokens", J{{"provider", "withings"}}), stored);
  EXPECT_TRUE(read_json(token_file()).contains("tokens:withings"));
}

TEST_F(TokenCommands, ProviderConfiguration) {
  J config = commands_.ok_json("get_provider_config", withings())["data"];
  EXPECT_EQ(config, J::parse(json::to_text(token_manager::default_provider_config(test::FixedSettings{}))));
  EXPECT_EQ(config["client_secret"], "your_withings_client_secret");

  J request{{"provider", "withings"},
            {"client_id", "id2"},
            {"client_secret", "secret2"},
            {"token_url", "https://elsewhere/token"},
            {"scope", "other"}};
  EXPECT_TRUE(commands_.ok_json("update_provider_config", J{{"request", request}})["data"].is_null());
  J stored = read_json(config_file())["provider:withings"];
  EXPECT_EQ(stored["client_id"], "id2");
  EXPECT_EQ(stored["client_secret"], "secret2");
  EXPECT_EQ(stored["token_url"], "https://wbsapi.withings.net/v2/oauth2");
  EXPECT_EQ(stored["scope"], "user.metrics");
  EXPECT_EQ(commands_.ok_json("get_provider_config", withings())["data"]["client_secret"], "secret2");

  request.erase("scope");
  EXPECT_TRUE(commands_.ok_json("update_provider_config", J{{"request", request}})["success"]);
  request.erase("token_url");
  EXPECT_EQ(commands_.error("update_provider_config", J{{"request", request}}),
            "invalid args `request` for command `update_provider_config`: missing field `token_url`");

  block_saves(config_file());
  request["token_url"] = "x";
  EXPECT_TRUE(commands_.invoke("update_provider_config", J{{"request", request}})
                  .error().text()
                  .starts_with("Failed to update provider config: Store Save Error: "));
}

TEST_F(TokenCommands, FixedAnswers) {
  EXPECT_EQ(commands_.error("get_provider_info", withings()),
            "get_provider_info not yet implemented for provider: withings");
  EXPECT_EQ(commands_.ok_json("wait_for_refresh_completion", withings())["data"], "withings refresh completed");
  EXPECT_EQ(commands_.ok_json("is_refreshing", withings())["data"], false);
  EXPECT_EQ(commands_.ok("get_provider_status_overview", J::object()),
            std::string(R"({"success":true,"data":{"providers":["withings"],"timestamp":)") + kStamp +
                R"(,"total_providers":1},"error":null,"timestamp":)" + kStamp + "}");
}

TEST_F(TokenCommands, ServiceFailureIsACallFailure) {
  dir_.write("halvo_oauth_tokens.json", "not json");
  auto r = commands_.invoke("is_authenticated", withings());
  EXPECT_THAT(r, HasError(StartsWith("Failed to create WithingsService: Token Store Build Error: ")));
}

TEST_F(TokenCommands, ProviderActions) {
  J args{{"params", {{"provider", "withings"}}}, {"action", "sync"}, {"paramsValue", nullptr}};
  EXPECT_EQ(commands_.error("execute_provider_action", args),
            "execute_provider_action not yet implemented for provider: withings");
  EXPECT_TRUE(read_json(config_file()).contains("provider:withings"));
  args["params"] = J::array({"Withings"});
  EXPECT_EQ(commands_.ok_json("execute_provider_action", args)["error"], "Unsupported provider: Withings");
  args.erase("paramsValue");
  EXPECT_TRUE(commands_.invoke("execute_provider_action", args)
                  .error().text()
                  .starts_with("invalid args `paramsValue` for command `execute_provider_action`"));

  for (J dates : {J{{"startDate", "2024-01-01"}, {"endDate", "2024-01-31"}}, J{{"startDate", "no"}, {"endDate", ""}}}) {
    dates["params"] = {{"providerName", "withings"}};
    EXPECT_EQ(
        commands_.ok("fetch_measurements", dates),
        std::string(
            R"({"success":false,"data":null,"error":"fetch_measurements not yet implemented for provider: withings","timestamp":)") +
            kStamp + "}");
  }
  EXPECT_TRUE(commands_.invoke("fetch_measurements", J{{"params", {{"provider", "x"}}}, {"startDate", "a"}})
                  .error().text()
                  .starts_with("invalid args `endDate` for command `fetch_measurements`"));
}

TEST_F(TokenCommands, DebugParameterStructureEchoesItsArguments) {
  EXPECT_EQ(commands_.ok("debug_parameter_structure", J{{"provider", "Withings"}}),
            std::string(R"({"success":true,"data":{"provider":"Withings","provider_length":8,"provider_name":null,)"
                        R"("provider_name_length":null,"provider_name_type":"Option<String>","provider_type":"String",)"
                        R"("timestamp":)") +
                kStamp + R"(},"error":null,"timestamp":)" + kStamp + "}");
  J d = commands_.ok_json("debug_parameter_structure", J{{"provider", "\u00e4"}, {"providerName", "ab"}})["data"];
  EXPECT_EQ(d["provider_length"], 2);
  EXPECT_EQ(d["provider_name_length"], 2);
  EXPECT_TRUE(commands_.invoke("debug_parameter_structure", J{{"provider", "a"}, {"providerName", 3}})
                  .error().text()
                  .starts_with("invalid args `providerName` for command `debug_parameter_structure`"));
  EXPECT_FALSE(std::filesystem::exists(config_file()));
}

TEST_F(TokenCommands, EventListenerForwardsEventsWithOneTaskPerProvider) {
  // The forwarding lives for the process (the close-down test of the token events ends every one).
  const std::size_t before = token_manager::running_forwardings();
  EXPECT_EQ(commands_.ok_json("start_event_listener", J{{"params", {{"provider", "other"}}}})["success"], false);
  EXPECT_EQ(token_manager::running_forwardings(), before);
  if (before == 0) {
    EXPECT_FALSE(token_manager::publish_token_event("withings", token_manager::RefreshStarted{}));
  }

  halvo::test::EventRecorder tap("token-event");
  EXPECT_EQ(commands_.ok("start_event_listener", withings()),
            std::string(R"({"success":true,"data":"withings event listener started","error":null,"timestamp":)") +
                kStamp + "}");
  EXPECT_EQ(token_manager::running_forwardings(), 1u);
  ASSERT_TRUE(token_manager::publish_token_event("withings", token_manager::RefreshStarted{}));
  auto got = tap.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::string(R"({"event":"RefreshStarted","provider":"withings","timestamp":)") + kStamp + "}");

  // A second call answers the same and reuses the running forwarding.
  EXPECT_EQ(commands_.ok_json("start_event_listener", withings())["data"], "withings event listener started");
  EXPECT_EQ(token_manager::running_forwardings(), 1u);
  ASSERT_TRUE(token_manager::publish_token_event("withings", token_manager::StatusUpdate{token_manager::Expired{}}));
  got = tap.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1],
            std::string(R"({"event":{"StatusUpdate":"Expired"},"provider":"withings","timestamp":)") + kStamp + "}");
}

}  // namespace
