// The Yazio client against the loopback service: the login exchange, its
// failures, the token's lifetime, and the read operations' requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domains/health/yazio/api/yazio_reads.h"
#include "domains/health/yazio/fake_yazio.h"
#include "support/json/json.h"
#include "support/time/clock.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

#include <fstream>

using namespace halvo;
using namespace halvo::yazio;
using namespace std::chrono_literals;

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test gets its own loopback service, environment settings that lead to it and a clock that
// moves when the test advances it. Clients built here share all three, so the service's login and
// read counts add up over every client in a test, while each client keeps its own token.
class YazioClientTest : public ::testing::Test {
 protected:
  // The settings are read anew on each call, so an override made inside a test takes effect with
  // the next call. The options hold the address of the fixture's clock and must not outlive the
  // fixture.
  YazioOptions options() {
    auto o = yazio_options(test::process_outside());
    o.clock = &clock_;
    return o;
  }
  // A refused login is not reported here. It comes back as the error of the client's first read,
  // which the last test relies on.
  YazioClient client(std::string user = "anna@example.org", std::string password = "pw") {
    return build_yazio_client({clone_credential_pair(std::move(user), std::move(password))}, options());
  }

  // The declaration order matters: env_ is built from fake_, so the service must exist first and
  // is destroyed after it.
  test::FakeYazio fake_;
  test::YazioEnv env_{fake_};
  time::TestClock clock_{time::Instant(1705312800s)};  // 2024-01-15T10:00:00Z
};

// The quote in the user name shows that values are escaped as JSON, and the exact text pins the
// member order and the missing spaces.
TEST_F(YazioClientTest, LoginSendsTheCompactPasswordGrantWithoutContentType) {
  auto auth = create_yazio_auth({clone_credential_pair("an\"na", "p w")}, options());
  auto token = auth->request_password_token();
  ASSERT_THAT(token, IsOk());
  EXPECT_EQ(token->access_token, "token-1");
  // The expiry is the login time plus the answer's lifetime: 1705312800 + 3600 = 1705316400.
  EXPECT_EQ(token->expires_at, 1705312800u + 3600u);
  auto login = fake_.login_requests();
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0].method, "POST");
  EXPECT_EQ(login[0].body,
            R"({"client_id":"1_testclientid","client_secret":"testsecret","username":"an\"na","password":"p w","grant_type":"password"})");
  EXPECT_FALSE(login[0].has_header("Content-Type"));
  EXPECT_FALSE(login[0].has_header("Authorization"));
}

TEST_F(YazioClientTest, LoginFailuresHaveTheirTexts) {
  // Each call builds a fresh auth, so no earlier token can hide a failure. A success returns the
  // word "token", which makes an unexpected login show up as a plain text mismatch.
  auto login_error = [&](std::string user = "u", std::string password = "p") {
    auto r = create_yazio_auth({clone_credential_pair(user, password)}, options())->request_password_token();
    return r ? std::string("token") : r.error().text();
  };
  const std::string incomplete =
      "Token resolution error: HTTP error: 400 Incomplete or missing credentials provided. Either `username` or "
      "`password` are missing.";
  // One empty half is enough to refuse the login. The text looks like an HTTP 400, but it is made
  // locally: the login count stays 0.
  EXPECT_EQ(login_error("", "p"), incomplete);
  EXPECT_EQ(login_error("u", ""), incomplete);
  EXPECT_EQ(fake_.logins(), 0);
  EXPECT_EQ(login_error(" ", " "), "token");  // blanks are sent as they are

  // 599 has no standard reason phrase, hence "Unknown". A 204 is read as the JSON text null, whose
  // four characters give column 4.
  struct Case {
    int status;
    std::string text;
  } statuses[] = {{401, "Token resolution error: HTTP error: 401 Unauthorized"},
                  {599, "Token resolution error: HTTP error: 599 Unknown"},
                  {500, "Token resolution error: HTTP error: 500 Internal Server Error"},
                  {204, "Token resolution error: JSON error: invalid type: null, expected struct TokenResponse at line 1 column 4"}};
  for (const auto& c : statuses) {
    // The body carries a reason that must not reach the user, and the exact comparison below
    // proves it is left out. Each failure serves one request, so the next row starts clean.
    fake_.server.fail({.path = "/v15/oauth/token", .status = c.status, .body = std::string("{\"why\":\"secret reason\"}"), .times = 1});
    EXPECT_EQ(login_error(), c.text);
  }
  fake_.set_token_answer(R"({"token_type":"b","access_token":"a","expires_in":1})");
  EXPECT_TRUE(login_error().starts_with(
      "Token resolution error: Request error: error decoding response body: missing field `refresh_token` at line 1"))
      << login_error();
  // A lifetime with a decimal point is refused even when its value is whole, and a negative one is
  // refused as out of range.
  fake_.set_token_answer(R"({"token_type":"b","access_token":"a","refresh_token":"r","expires_in":3600.0})");
  EXPECT_TRUE(login_error().find("invalid type: floating point `3600.0`, expected u64") != std::string::npos);
  fake_.set_token_answer(R"({"token_type":"b","access_token":"a","refresh_token":"r","expires_in":-1})");
  EXPECT_TRUE(login_error().find("invalid value: integer `-1`, expected u64") != std::string::npos);

  {
    env::ScopedOverride no_secret("HALVO_YAZIO_CLIENT_SECRET", std::nullopt);
    // Earlier cases have already signed in, so the check compares with the count so far instead of
    // 0. Equal counts show that the missing secret stops the login before a request is made.
    const int before = fake_.logins();
    EXPECT_TRUE(login_error().starts_with("Token resolution error: Configuration error: the Yazio client is not "
                                          "configured: set HALVO_YAZIO_CLIENT_SECRET"))
        << login_error();
    EXPECT_EQ(fake_.logins(), before);
  }
  {
    env::ScopedOverride dead("HALVO_YAZIO_BASE_URL", test::HttpServer::refused_base_url());
    EXPECT_TRUE(login_error().starts_with("Token resolution error: Request error: error sending request for url"))
        << login_error();
  }
}

TEST_F(YazioClientTest, SettingsComeFromTheSettingsFileWhenTheEnvironmentHasNone) {
  test::ScopedDataDirs dirs;
  // Empty overrides remove the variables that env_ set up; without this the environment would win
  // over the file and the built-in address.
  env::ScopedOverride base("HALVO_YAZIO_BASE_URL", std::nullopt), id("HALVO_YAZIO_CLIENT_ID", std::nullopt),
      secret("HALVO_YAZIO_CLIENT_SECRET", std::nullopt);
  EXPECT_EQ(yazio_options(test::process_outside()).base_url, "https://yzapi.yazio.com/v15");
  EXPECT_EQ(yazio_options(test::process_outside()).client_secret, "");
  std::filesystem::create_directories(dirs.data());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is read back. The slash added after the address must be gone from the base_url read
  // below, or joined paths would hold two.
  std::ofstream(dirs.data() / "halvo_yazio_settings.json")
      << R"({"yazio_api_base":")" << fake_.base_url() << R"(/","yazio_client_id":"9_fileid","yazio_client_secret":"filesecret"})";
  auto o = yazio_options(test::process_outside());
  EXPECT_EQ(o.base_url, fake_.base_url());
  o.clock = &clock_;
  ASSERT_TRUE(create_yazio_auth({clone_credential_pair("u", "p")}, o)->request_password_token());
  EXPECT_EQ(fake_.login_requests().back().body,
            R"({"client_id":"9_fileid","client_secret":"filesecret","username":"u","password":"p","grant_type":"password"})");
  env::ScopedOverride env_secret("HALVO_YAZIO_CLIENT_SECRET", "envsecret");
  EXPECT_EQ(yazio_options(test::process_outside()).client_secret, "envsecret");  // the environment wins
}

TEST_F(YazioClientTest, AStalledServiceIsATimeOutNotAHang) {
  env::ScopedOverride limit("HALVO_YAZIO_TIMEOUT_MS", "300");
  // The delay is ten times the 300 ms limit, so the answer cannot arrive before the client gives
  // up.
  fake_.server.fail({.path = "/v15/oauth/token", .delay = 3s, .times = 1});
  auto r = create_yazio_auth({clone_credential_pair("u", "p")}, options())->request_password_token();
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("Token resolution error: Request error: ")));
  EXPECT_THAT(r, HasError(HasSubstr("timed out")));
}

TEST_F(YazioClientTest, TheTokenServesUntilItsLastSecond) {
  auto c = client();
  ASSERT_TRUE(fetch_goals(c));
  ASSERT_TRUE(fetch_daily_summary(c));
  EXPECT_EQ(fake_.logins(), 1);  // two reads, one login
  // The login was at second 0 with a lifetime of 3600. At 3599 the token still serves; at 3600 the
  // time equals expires_at and a new login is due.
  clock_.advance(3599s);
  ASSERT_TRUE(fetch_goals(c));
  EXPECT_EQ(fake_.logins(), 1);
  clock_.advance(1s);  // at expires_at
  ASSERT_TRUE(fetch_goals(c));
  EXPECT_EQ(fake_.logins(), 2);

  fake_.set_token_answer(R"({"token_type":"b","access_token":"%TOKEN%","refresh_token":"r","expires_in":0})");
  // This second client has no token yet. With a lifetime of 0 each of its two reads signs in,
  // which takes the count from 2 to 4.
  auto zero = client();
  ASSERT_TRUE(fetch_goals(zero));
  ASSERT_TRUE(fetch_goals(zero));
  EXPECT_EQ(fake_.logins(), 4);  // a token that expires at once is never reused
}

TEST_F(YazioClientTest, ReadsAskForTheUtcDayWithTheBearerToken) {
  auto c = client();
  // This instant is 15.5 hours after the fixture's clock, so a date taken from the clock would be
  // the 15th and fail the check.
  ASSERT_TRUE(fetch_daily_summary(c, time::Instant(1705368600s)));  // 2024-01-16T01:30:00Z
  ASSERT_TRUE(fetch_user_consumed_items(c));
  auto reads = fake_.reads();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].target, "/v15/user/widgets/daily-summary?date=2024-01-16");
  EXPECT_EQ(reads[0].header("Authorization"), "Bearer token-1");
  EXPECT_EQ(reads[1].target, "/v15/user/consumed-items?date=2024-01-15");  // the clock's day

  fake_.server.fail({.path = "/v15/user/widgets/daily-summary", .status = 204, .times = 1});
  EXPECT_EQ(fetch_daily_summary(c).error().text(),
            "JSON error: invalid type: null, expected struct UserDailySummary at line 1 column 4");
  // An empty answer means "no such product" here and yields an empty optional, whereas the summary
  // above treats it as an error. A body of null counts the same, but a 404 stays an error.
  fake_.server.fail({.path = "/v15/products/*", .status = 204, .times = 1});
  auto none = fetch_product(c, "p1");
  ASSERT_THAT(none, IsOk());
  EXPECT_FALSE(*none);
  fake_.set_product("p2", "null");
  EXPECT_FALSE(*fetch_product(c, "p2"));
  EXPECT_EQ(fetch_product(c, "p3").error().text(), "HTTP error: 404 Not Found");

  fake_.server.fail({.path = "/v15/oauth/token", .status = 401});
  // A new client is needed because c still holds a valid token and would read without signing in.
  auto failing = client();
  const auto before = fake_.reads().size();
  EXPECT_EQ(fetch_goals(failing).error().text(), "Token resolution error: HTTP error: 401 Unauthorized");
  EXPECT_EQ(fake_.reads().size(), before);  // no data request without a token
}

}  // namespace
