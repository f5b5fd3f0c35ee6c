// Request signing, the rate limiters and the reading of the cloud's envelope.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "domains/smarthome/tuya/api/tuya_client.h"
#include "domains/smarthome/tuya/api/tuya_signing.h"
#include "domains/smarthome/tuya/api/device_endpoints.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::tuya;
using namespace std::chrono_literals;

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The body hash expected for an empty body, shared by the GET cases below.
constexpr std::string_view kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(TuyaSigning, MatchesTheCrossCheckVectors) {
  // Token request: access id + t + string to sign, no token.
  EXPECT_EQ(request_sign("testaccessid", "testaccesskey", std::nullopt, "1700000000000", "GET",
                         "/v1.0/token?grant_type=1", ""),
            "5D8BD41C19ACC8E2CE5A14A93BB3DC4EF4A903B5EAE61C972175F715932F7596");
  // A command: the token takes part, the body is hashed.
  const std::string body = R"({"properties":"{\"switch_led\":true}"})";
  // The hash depends on each byte, so the length guards against a slip in the escaped literal.
  EXPECT_EQ(body.size(), 38u);
  // Ties the vector to the real body builder: if its output changed by one character, the sign
  // below would no longer belong to what is sent.
  EXPECT_EQ(command_body({TuyaCommand{"switch_led", true}}), body);
  EXPECT_EQ(request_sign("testaccessid", "testaccesskey", std::string("tok123"), "1700000000000", "POST",
                         "/v2.0/cloud/thing/dev1/shadow/properties/issue", body),
            "CB50AD76821190F72E80DDBF5B2BD73D7D851A1DB487728FD5619EFDBC4F56BA");
}

// The worked examples of the cloud's signing documentation: nonce and two
// signed headers, a token request and a business request whose query is
// signed with its parameters sorted by name. The expected signs are the
// documented ones (recomputed with `openssl dgst -sha256 -hmac`).
TEST(TuyaSigning, MatchesTheCloudsWorkedExamples) {
  const SignedHeader headers[] = {{"area_id", "29a33e8796834b1efa6"}, {"call_id", "8afdb70ab2ed11eb85290242ac130003"}};
  struct Case {
    const char* what;
    std::optional<std::string> token;
    std::string path;
    const char* sign;
  };
  // The business path is built from page_size before page_no. Its sign only matches if
  // path_with_query sorts them, since the path is signed exactly as it is returned.
  const Case cases[] = {
      {"token request", std::nullopt, "/v1.0/token?grant_type=1",
       "9E48A3E93B302EEECC803C7241985D0A34EB944F40FB573C7B5C2A82158AF13E"},
      {"business request", "3f4eda2bdec17232f67c0b188af3eec1",
       path_with_query("/v2.0/apps/schema/users", {{"page_size", "50"}, {"page_no", "1"}}),
       "AE4481C692AA80B25F3A7E12C3A5FD9BBF6251539DD78E565A1A72A508A88784"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request_sign("1KAD46OrT9HafiKdsXeg", "4ORXIiCNvdYV5hABEiSG4mF52w7hPTNK", c.token, "1588925778000", "GET",
                           c.path, "", "5138cc3a9033d69856923fd07b491173", headers),
              c.sign)
        << c.what;
  // Each signed header becomes a name:value line between the digest and the empty line. This
  // function takes no nonce, so the nonce enters only in request_sign.
  EXPECT_EQ(build_string_to_sign("GET", "/v1.0/token?grant_type=1", "", headers),
            "GET\n" + std::string(kEmptyDigest) +
                "\narea_id:29a33e8796834b1efa6\ncall_id:8afdb70ab2ed11eb85290242ac130003\n\n/v1.0/token?grant_type=1");
}

TEST(TuyaSigning, QueriesAreSignedAndSentWithSortedEncodedParameters) {
  EXPECT_EQ(path_with_query("/v2.0/apps/schema/users", {{"page_size", "50"}, {"page_no", "1"}}),
            "/v2.0/apps/schema/users?page_no=1&page_size=50");
  EXPECT_EQ(path_with_query("/p", {}), "/p");
  // A value from the cloud stays one value of its parameter.
  EXPECT_EQ(path_with_query("/p", {{"b", "x&a=1#f"}, {"a", "é/"}}), "/p?a=%C3%A9%2F&b=x%26a%3D1%23f");
  // Without a last id the parameter is left out altogether, not sent empty.
  EXPECT_EQ(device_page_path(std::nullopt), "/v2.0/cloud/thing/device?page_size=20");
  EXPECT_EQ(device_page_path("vdevo165abcd98***"), "/v2.0/cloud/thing/device?last_id=vdevo165abcd98%2A%2A%2A&page_size=20");
}

TEST(TuyaSigning, StringToSignHasALowerCaseBodyHashAndAnEmptyLine) {
  EXPECT_EQ(build_string_to_sign("GET", "/v1.0/token?grant_type=1", ""),
            "GET\n" + std::string(kEmptyDigest) + "\n\n/v1.0/token?grant_type=1");
  EXPECT_EQ(build_string_to_sign("GET", device_page_path(std::nullopt), ""),
            "GET\n" + std::string(kEmptyDigest) + "\n\n/v2.0/cloud/thing/device?page_size=20");
  // A body changes only the digest line; the empty line for the absent headers stays.
  EXPECT_EQ(build_string_to_sign("POST", "/p", "abc"),
            "POST\nba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n\n/p");
  auto sign = hmac_sha256_hex("m", "k");
  // The 32 bytes of the HMAC give 64 digits, in upper case unlike the body hash.
  EXPECT_EQ(sign.size(), 64u);
  EXPECT_EQ(sign.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

// The test clock moves only through advance(), so the edges of the one-second window can be hit
// exactly.
TEST(TuyaRateLimiter, CountsWithinAWindowThatStartsAtTheFirstCall) {
  time::TestClock clock(time::Instant(100s));
  ApiRateLimiter limiter(50, clock);
  // The first of these calls opens the window at 100 s and the fiftieth uses up the limit.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(limiter.check()) << i;
  EXPECT_FALSE(limiter.check());  // the 51st is refused and not counted
  clock.advance(999ms);
  // At 100.999 s the window is still the old one; the refused calls have not moved its start.
  EXPECT_FALSE(limiter.check());
  clock.advance(1ms);  // one second after the window began: a new window
  EXPECT_TRUE(limiter.check());
  // The call just made at 101 s already counts in the new window, which leaves 49.
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(limiter.check());
  EXPECT_FALSE(limiter.check());

  // Each limiter keeps its own count, so this one is fresh although the other has just been used
  // up.
  ApiRateLimiter control(kControlLimit, clock);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(control.check());
  EXPECT_FALSE(control.check());
}

TEST(TuyaRateLimiter, CopiesOfOneClientShareTheLimiters) {
  // Declared before the clients because they hold a pointer to it. It is not advanced, so all
  // calls below fall in one window.
  time::TestClock clock(time::Instant(100s));
  TuyaClient client({"id", "key"}, {.base_url = "http://127.0.0.1:9", .clock = &clock});
  TuyaClient copy = client;
  int allowed = 0;
  for (int i = 0; i < 3; ++i) allowed += client.check_control_rate_limit();
  for (int i = 0; i < 2; ++i) allowed += copy.check_control_rate_limit();
  // Five attempts, three on one client and two on its copy, share one limit of four; separate
  // counters would have let all five through.
  EXPECT_EQ(allowed, 4);
  // A new client starts with fresh limiters.
  TuyaClient other({"id", "key"}, {.base_url = "http://127.0.0.1:9", .clock = &clock});
  EXPECT_TRUE(other.check_control_rate_limit());

  // Many threads at once within one window: exactly the limit gets through.
  std::atomic<int> passed{0};
  std::vector<std::thread> threads;
  // Each thread owns a copy of the client, and together they make 160 attempts. The control calls
  // above used a different limiter, so the full 50 are still free here.
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, c = client] {
      for (int k = 0; k < 10; ++k) passed += c.check_properties_rate_limit();
    });
  // All threads must have finished before the total is read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed.load(), 50);
}

using TokenAnswer = TuyaApiResponse<TuyaTokenResponse>;
using ListAnswer = TuyaApiResponse<std::vector<json::Value>>;

// The envelope accepts msg for error_msg and code for numeric_code. Both spellings fill the same
// field, so using the two together counts as a duplicate.
TEST(TuyaEnvelope, ReadsAliasesAndRefusesDuplicatesAndBadTypes) {
  auto a = json::from_text<ListAnswer>(R"({"success":false,"msg":"M","code":1010,"t":5})");
  ASSERT_THAT(a, IsOk());
  EXPECT_EQ(a->error_msg, "M");
  EXPECT_EQ(a->numeric_code, 1010);
  EXPECT_FALSE(a->result);

  struct Bad {
    const char* text;
    const char* error_start;
  };
  // Only success is shown to be required here. A code given as a string is not converted, and the
  // result must have the type the caller asked for, a sequence in this case.
  const Bad cases[] = {
      {R"({"success":true,"msg":"a","error_msg":"b"})", "duplicate field `error_msg`"},
      {R"({"success":true,"code":1,"numeric_code":2})", "duplicate field `numeric_code`"},
      {R"({"msg":"a"})", "missing field `success`"},
      {R"({"success":true,"code":"1010"})", "invalid type: string \"1010\", expected i64"},
      {R"({"success":true,"result":{}})", "invalid type: map, expected a sequence"},
      {R"([true])", "invalid length 1, expected struct TuyaApiResponse with 6 elements"},
      {"not json", ""},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<ListAnswer>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_THAT(r, HasError(StartsWith(c.error_start))) << c.text;
    // Reading from text adds the position to the message, which is why the checks above compare
    // only its start.
    EXPECT_THAT(r, HasError(HasSubstr(" at line ")));
  }
  // An error inside result fails the whole envelope, even though success is true.
  auto token = json::from_text<TokenAnswer>(R"({"success":true,"result":{"access_token":"a","refresh_token":"r","uid":"u"}})");
  ASSERT_FALSE(token);
  EXPECT_THAT(token, HasError(StartsWith("missing field `expire_time`")));
  // A fractional lifetime is refused, not rounded.
  auto frac = json::from_text<TokenAnswer>(
      R"({"success":true,"result":{"access_token":"a","refresh_token":"r","uid":"u","expire_time":1.5}})");
  ASSERT_FALSE(frac);
  EXPECT_THAT(frac, HasError(StartsWith("invalid type: floating point `1.5`, expected i64")));
  // The token record can also be read from an array, but then all four positions must be filled.
  auto short_token = json::from_text<TokenAnswer>(R"({"success":true,"result":["a","r","u"]})");
  ASSERT_FALSE(short_token);
  EXPECT_THAT(short_token, HasError(StartsWith("invalid length 3, expected struct TuyaTokenResponse with 4 elements")));
}

}  // namespace
