// The SwitchBot commands through the dispatcher against a loopback service
// that recomputes each request's signature from its headers and refuses a
// wrong one, with the credentials in a private data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>

#include "domains/smarthome/switchbot/command/switchbot_commands.h"
#include "domains/smarthome/switchbot/command/switchbot_signing.h"
#include "domains/smarthome/switchbot/register.h"
#include "platform/env/env.h"
#include "platform/store/store.h"
#include "testkit/command_harness.h"
#include "testkit/http_server.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

using namespace halvo;
using namespace halvo::switchbot;
using namespace std::chrono_literals;
using Json = json::Value;

namespace {

using ::testing::StartsWith;

// Base64 of HMAC-SHA256(secret, token + t + nonce), computed here on its own.
std::string expected_sign(const std::string& token, const std::string& secret, const std::string& t,
                          const std::string& nonce) {
  // HMAC sets n to the digest length, 32 for SHA-256; EVP_MAX_MD_SIZE leaves room for the largest
  // digest OpenSSL makes.
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  // The three parts are joined without separators and in this order; another order gives another
  // digest.
  std::string message = token + t + nonce;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &n);
  // Base64 writes 4 characters for each started group of 3 bytes, and EVP_EncodeBlock adds a NUL.
  // For n = 32 that is 4 * 11 + 1 = 45 bytes.
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  // EVP_EncodeBlock returns the length without the NUL, here 44, so the resize cuts the NUL off.
  // Left in, it would make each comparison with a header value fail.
  out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, static_cast<int>(n))));
  return out;
}

// The first device carries an extra enableCloudService and the remote an extra remoteType, so a
// test that compares the command's answer also shows that such members are dropped.
const char* kDevices = R"({"statusCode":100,"message":"success","body":{
  "deviceList":[{"deviceId":"A1","deviceName":"Bot","deviceType":"Bot","hubDeviceId":"H","enableCloudService":true},
                {"deviceId":"B2","deviceName":"Meter","deviceType":"Meter","hubDeviceId":"H"}],
  "infraredRemoteList":[{"deviceId":"IR","deviceName":"TV","deviceType":"TV","hubDeviceId":"H","remoteType":"TV"}]}})";

// Joins a private data folder, a loopback service and the registered commands for each test. A
// command reads its credentials from the store in that folder, signs a request and sends it to the
// service, whose handlers sign again with secret_ and compare. secret_ therefore has to equal the
// stored secret for a fetch to succeed; a test that stores a secret without credentials() sets it
// by hand, or leaves it different to provoke a 401.
class SwitchBotCommands : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the routes are in place before a test sends its
  // first request.
  SwitchBotCommands() {
    // Wraps a fixed body in a handler that checks the signature first. The body is copied into the
    // handler, while secret_ is read through this at each request, so a test may change it after
    // the routes are registered.
    auto checked = [this](std::string body) {
      return [this, body](const test::RecordedRequest& req, test::Reply& reply) {
        // The token comes from the request's own Authorization header, so this check proves that
        // token, t, nonce and secret belong together, not that the stored token was sent. Tests
        // compare the Authorization header themselves for that.
        if (req.header("sign") != expected_sign(req.header("Authorization"), secret_, req.header("t"), req.header("nonce"))) {
          // The commands quote this status and body in their error text, so changing either breaks
          // the test that expects the 401 message.
          reply.status = 401;
          reply.body = R"({"message":"Unauthorized"})";
          return;
        }
        reply.body = body;
      };
    };
    // This path has no wildcard and serves the list; the one below serves status requests,
    // whatever id stands between devices/ and /status, even an empty one.
    server_.on("GET", "/v1.1/devices", checked(kDevices));
    server_.on("GET", "/v1.1/devices/*",
               checked(R"({"statusCode":100,"body":{"deviceId":"B2","deviceType":"Meter","hubDeviceId":"H","temperature":21,"humidity":40}})"));
  }

  // Stores both values through the commands and then brings secret_ into line, so that the service
  // accepts what is signed next. The ASSERTs need a void function and leave only this helper: the
  // calling test runs on after a failure here.
  void credentials(const std::string& token, const std::string& secret) {
    ASSERT_EQ(commands_.invoke("set_switchbot_token", {{"token", token}}), "null");
    ASSERT_EQ(commands_.invoke("set_switchbot_secret", {{"secret", secret}}), "null");
    secret_ = secret;
  }
  // Reads the raw file, so a test sees the values as they lie on disk and not as the get commands
  // return them.
  std::string store_text() const { return test::read_file(dirs_.data() / "halvo_switchbot_store.json"); }

  // Members are built from here down and destroyed from the bottom up. The data folder and the
  // base URL override are thus in place before commands_ is built, and they outlast it.
  test::ScopedDataDirs dirs_;
  // Equal to the secret most tests pass to credentials(); a test that never stores a secret has no
  // request to verify with it.
  std::string secret_ = "sec";
  test::HttpServer server_;
  // Needs the running server's address, so server_ has to stay declared above it.
  env::ScopedOverride base_{"HALVO_SWITCHBOT_BASE_URL", server_.base_url()};
  test::CommandHarness commands_{halvo::test::process_outside(), {register_switchbot_commands}};
};

// Checks the signature first against fixed results and then against expected_sign, which uses
// OpenSSL directly, so an error shared by signing code and test helper would still show in the
// fixed strings.
TEST(SwitchBotSigning, MatchesTheCrossCheckVectorAndItsForm) {
  EXPECT_EQ(switchbot_sign("tok", "sec", "1700000000000", "00000000-0000-4000-8000-000000000000"),
            "+MB1P2ZdFnznaoBEO12HjnIyLjenG6g6Mtfk40+73H0=");
  // The inputs of the API README's examples (its example script's token,
  // secret and nonce, its example t); the sign as
  //   printf %s yourToken1661927531000requestID | openssl dgst -sha256 -hmac yourSecret -binary | base64
  EXPECT_EQ(switchbot_sign("yourToken", "yourSecret", "1661927531000", "requestID"),
            "gd3odh+tjgfODI/XHo8v/VPvelRozmq6mJiFjXMBZ+Q=");
  // The clock stands still between the two calls below. Its 1700000000123456789 ns become
  // 1700000000123 ms in t: the rest is cut off.
  time::TestClock clock(time::Instant(1700000000123456789ns));
  // A secret of 100 bytes is longer than the 64-byte block of SHA-256, so HMAC hashes the key
  // before using it, a path the short secrets above don't take.
  auto a = sign_switchbot_request("tok", std::string(100, 's'), clock);
  auto b = sign_switchbot_request("tok", std::string(100, 's'), clock);
  // Both results are dereferenced below, so a failure has to end the test here.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->t, "1700000000123");
  EXPECT_NE(a->nonce, b->nonce);  // same millisecond, fresh nonce
  // 32 digest bytes are ten groups of 3 and a rest of 2: 11 groups of 4 characters make 44, and
  // the last one ends in a single padding sign.
  EXPECT_EQ(a->sign.size(), 44u);
  EXPECT_EQ(a->sign.back(), '=');
  EXPECT_EQ(a->sign, expected_sign("tok", std::string(100, 's'), a->t, a->nonce));
  // 32 hex digits and 4 dashes. The ASSERT keeps the indexes below, up to 23, inside the string.
  ASSERT_EQ(a->nonce.size(), 36u);
  for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(a->nonce[i], '-');
  // In a random UUID the digit at index 14 is the version, 4, and the one at index 19 carries the
  // variant, which leaves 8, 9, a or b.
  EXPECT_EQ(a->nonce[14], '4');
  EXPECT_NE(std::string("89ab").find(a->nonce[19]), std::string::npos);
  // A clock five seconds before the epoch has no valid t, so signing returns an error instead of a
  // negative number.
  time::TestClock before(time::Instant(-5s));
  EXPECT_EQ(sign_switchbot_request("t", "s", before).error().text(), "Time error: second time provided was later than self");
}

// Follows the credentials from absent to stored to empty. A missing value reads as null through
// the get commands but is an error for a fetch, and an empty token counts as present.
TEST_F(SwitchBotCommands, CredentialsAreKeptProtectedAndReadBack) {
  EXPECT_EQ(commands_.invoke("get_switchbot_token"), "null");
  EXPECT_EQ(commands_.invoke("get_switchbot_secret"), "null");
  // With both values missing the token is the one reported; once it is stored below, the same lack
  // of a secret gives the secret's message.
  EXPECT_EQ(commands_.error("fetch_switchbot_devices"), "SwitchBot Token nicht gefunden");
  // The spaces around the token are part of the value: it is read back below with both of them.
  EXPECT_EQ(commands_.invoke("set_switchbot_token", {{"token", " my token "}}), "null");
  EXPECT_EQ(commands_.error("fetch_switchbot_device_status", {{"deviceId", "x"}}), "SwitchBot Secret nicht gefunden");
  // Both fetches above failed before anything was sent.
  EXPECT_EQ(server_.request_count(), 0u);

  // The quote needs escaping in JSON and the accented letters take several bytes in UTF-8, so the
  // value shows that neither is changed on the way to the store and back.
  const std::string secret = "s3cr\"et ünïcode";
  EXPECT_EQ(commands_.invoke("set_switchbot_secret", {{"secret", secret}}), "null");
  EXPECT_EQ(commands_.invoke("get_switchbot_token"), R"(" my token ")");
  // The command answers with JSON text, so the expected value is dumped as JSON too, which escapes
  // the quote.
  EXPECT_EQ(commands_.invoke("get_switchbot_secret"), Json(secret).dump());
  auto text = store_text();
  // The piece searched for ends before the quote, so escaping in the file could not hide a secret
  // stored in clear.
  EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
  EXPECT_EQ(text.find("my token"), std::string::npos) << text;
  auto stored = Json::parse(text);
  // The prefix marks a value as protected; one without it is read as clear text, as the next test
  // shows.
  EXPECT_TRUE(stored["switchbot_secret"].get<std::string>().starts_with("halvo-protected:v1:"));
  EXPECT_TRUE(stored["switchbot_token"].get<std::string>().starts_with("halvo-protected:v1:"));

  // An empty token is a value, sent as an empty Authorization header.
  secret_ = secret;
  EXPECT_EQ(commands_.invoke("set_switchbot_token", {{"token", ""}}), "null");
  EXPECT_EQ(commands_.invoke("get_switchbot_token"), R"("")");
  // With an empty token the signed message is just t and nonce. The service accepts it because its
  // own check puts the same empty token in front.
  ASSERT_TRUE(commands_.invoke("fetch_switchbot_devices"));
  EXPECT_TRUE(server_.requests().back().has_header("Authorization"));
  EXPECT_EQ(server_.requests().back().header("Authorization"), "");

  // The argument's type is checked strictly: a number is refused with the argument and the command
  // named, not turned into text.
  EXPECT_EQ(commands_.error("set_switchbot_token", {{"token", 5}}),
            "invalid args `token` for command `set_switchbot_token`: invalid type: integer `5`, expected a string");
}

// Values without the protected prefix are used as they stand, so a store that holds clear
// credentials goes on working.
TEST_F(SwitchBotCommands, ClearValuesWrittenEarlierAreStillRead) {
  // An ofstream creates a file but no folders, so the data folder has to exist first.
  std::filesystem::create_directories(dirs_.data());
  // The temporary stream closes at the end of the statement, so the whole text is on disk before a
  // command opens the store.
  std::ofstream(dirs_.data() / "halvo_switchbot_store.json")
      << R"({"switchbot_token":"old-token","switchbot_secret":"old-secret"})";
  // Set by hand because credentials() would overwrite the prepared file. The fetch below succeeds
  // only if the command signs with this same secret.
  secret_ = "old-secret";
  EXPECT_EQ(commands_.invoke("get_switchbot_secret"), R"("old-secret")");
  auto devices = commands_.invoke("fetch_switchbot_devices");
  ASSERT_THAT(devices, IsOk());
  EXPECT_EQ(server_.requests().back().header("Authorization"), "old-token");
}

// A stored value of another JSON type is treated like an absent one: the number 5 gives null and
// the missing-token message, not a type error.
TEST_F(SwitchBotCommands, ValuesThatAreNoTextCountAsMissing) {
  std::filesystem::create_directories(dirs_.data());
  std::ofstream(dirs_.data() / "halvo_switchbot_store.json") << R"({"switchbot_token":5,"switchbot_secret":null})";
  EXPECT_EQ(commands_.invoke("get_switchbot_token"), "null");
  EXPECT_EQ(commands_.error("fetch_switchbot_devices"), "SwitchBot Token nicht gefunden");
}

// The prefix decides that a value is protected, so a failed decryption is an error and does not
// fall back to sending the stored text as a token. The message names the key alone.
TEST_F(SwitchBotCommands, AProtectedValueThatNoLongerDecryptsIsAnErrorWithoutTheValue) {
  // Stores a valid pair first, so that the damaged token written below is the one thing wrong.
  credentials("tok", "sec");
  // A protected value under a key it was not made with (or damaged).
  auto store = store::Store::open("halvo_switchbot_store.json");
  ASSERT_THAT(store, halvo::test::IsOk());
  (*store)->set("switchbot_token", "halvo-protected:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  EXPECT_EQ(commands_.error("get_switchbot_token"), "Cannot read switchbot_token: protected value cannot be decrypted");
  // The fetch passes on the same read error as the get command, with no HTTP or missing-token
  // wording.
  auto r = commands_.invoke("fetch_switchbot_devices");
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("Cannot read switchbot_token: ")));
}

// Covers a successful list and status with the headers sent, the escaping of the device id in the
// path, and a signature made with the wrong secret.
TEST_F(SwitchBotCommands, DevicesAndStatusWithSignedHeaders) {
  credentials("tok", "sec");
  auto devices = commands_.invoke("fetch_switchbot_devices");
  ASSERT_THAT(devices, IsOk());
  // Devices come first and remotes after them in one array. Each entry has the same four keys;
  // enableCloudService and remoteType from the service's body are gone.
  EXPECT_EQ(*devices,
            R"([{"deviceId":"A1","deviceName":"Bot","deviceType":"Bot","hubDeviceId":"H"},)"
            R"({"deviceId":"B2","deviceName":"Meter","deviceType":"Meter","hubDeviceId":"H"},)"
            R"({"deviceId":"IR","deviceName":"TV","deviceType":"TV","hubDeviceId":"H"}])");
  auto sent = server_.requests().back();
  EXPECT_EQ(sent.target, "/v1.1/devices");
  EXPECT_EQ(sent.header("Authorization"), "tok");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  // Milliseconds since the epoch have 13 digits for any date from September 2001 until the year
  // 2286.
  EXPECT_EQ(sent.header("t").size(), 13u);
  // Here the token and secret are given literally, which also ties the signature to the stored
  // token, something the handler's check leaves open.
  EXPECT_EQ(sent.header("sign"), expected_sign("tok", "sec", sent.header("t"), sent.header("nonce")));

  // Each of these characters would change the meaning of the URL if sent raw: the slash would add
  // a segment, ? and # would end the path, and % would start an escape. The id becomes
  // a%2Fb%3Fc%23d%25e.
  auto status = commands_.invoke("fetch_switchbot_device_status", {{"deviceId", "a/b?c#d%e"}});
  ASSERT_THAT(status, IsOk());
  // The record is built from the service's body, so deviceId is B2 whatever id was asked for. The
  // integer 21 is written as 21.0, and battery and version, absent from the body, become null.
  EXPECT_EQ(*status,
            R"({"deviceId":"B2","deviceType":"Meter","hubDeviceId":"H","battery":null,"version":null,"temperature":21.0,"humidity":40})");
  EXPECT_EQ(server_.requests().back().target, "/v1.1/devices/a%2Fb%3Fc%23d%25e/status");
  // An empty id is not refused by the command; it leaves two slashes in a row in the path.
  ASSERT_TRUE(commands_.invoke("fetch_switchbot_device_status", {{"deviceId", ""}}));
  EXPECT_EQ(server_.requests().back().target, "/v1.1/devices//status");

  // A wrong secret: the service refuses the signature.
  EXPECT_EQ(commands_.invoke("set_switchbot_secret", {{"secret", "other"}}), "null");
  EXPECT_EQ(commands_.error("fetch_switchbot_devices"), R"(API Error: 401 Unauthorized - {"message":"Unauthorized"})");
}

// A status answer as the API README's samples print one, around the given body members.
std::string status_answer(const std::string& members) {
  // The members are pasted in as they are, so they must be a valid JSON member list without a
  // comma at the end.
  return "{\n    \"statusCode\": 100,\n    \"body\": {\n" + members + "\n    },\n    \"message\": \"success\"\n}";
}

// The answers of the API README, served as it prints them: the device list
// sample (a physical device and a virtual remote, whose type is its
// remoteType), a refusal with the empty body such answers carry, and the
// status of one device of each kind whose status the README documents without
// `hubDeviceId`, with it null or with an integer `version` (each body holds
// the keys of the README's table for that kind, in its order, with values of
// the types the table names), beside its two status samples.
TEST_F(SwitchBotCommands, DocumentedAnswers) {
  credentials("tok", "sec");
  // The remote has no deviceType, only remoteType, which the command has to return as the type.
  const std::string readme_devices = R"({
    "statusCode": 100,
    "body": {
        "deviceList": [
            {
                "deviceId": "500291B269BE",
                "deviceName": "Living Room Humidifier",
                "deviceType": "Humidifier",
                "enableCloudService": true,
                "hubDeviceId": "000000000000"
            }
        ],
        "infraredRemoteList": [
            {
                "deviceId": "02-202008110034-13",
                "deviceName": "Living Room TV",
                "remoteType": "TV",
                "hubDeviceId": "FA7310762361"
            }
        ]
    },
    "message": "success"
})";
  // The empty body lacks deviceList and deviceId, yet the expected error is the 190. The status
  // code has to be judged before the body's members are demanded, or the caller would see a parse
  // error instead.
  const std::string refused = R"({
    "statusCode": 190,
    "body": {},
    "message": "System error"
})";
  // One canned answer with the command that fetches it and the exact outcome.
  struct Case {
    const char* what;
    std::string command;
    // Has to fit the command: the plain path for the list, the wildcard for a status. Otherwise
    // the canned answer would not be the one the command gets.
    std::string path;
    std::string body;
    // A value means the command must succeed with exactly this JSON text; nullopt means it must
    // fail with the text in error.
    std::optional<std::string> answer;  // else the error
    std::string error;
  };
  // Members without a place in the record are dropped, absent ones are written as null, a missing
  // or null hub as empty text, and an integer version as text, so 105 becomes "105". In the two
  // unreadable statuses, column 65 is the closing brace of body, the point where the missing field
  // is noticed.
  const Case cases[] = {
      {"the README's device list", "fetch_switchbot_devices", "/v1.1/devices", readme_devices,
       R"([{"deviceId":"500291B269BE","deviceName":"Living Room Humidifier","deviceType":"Humidifier","hubDeviceId":"000000000000"},)"
       R"({"deviceId":"02-202008110034-13","deviceName":"Living Room TV","deviceType":"TV","hubDeviceId":"FA7310762361"}])",
       ""},
      {"190 to the device list", "fetch_switchbot_devices", "/v1.1/devices", refused, std::nullopt,
       R"(SwitchBot API Error: 190 - Some("System error"))"},
      {"190 to a status", "fetch_switchbot_device_status", "/v1.1/devices/*", refused, std::nullopt,
       R"(SwitchBot API Error: 190 - Some("System error"))"},
      {"161 without a message to a status", "fetch_switchbot_device_status", "/v1.1/devices/*",
       R"({"statusCode": 161, "body": {}})", std::nullopt, "SwitchBot API Error: 161 - None"},

      // The status samples.
      {"the Meter sample", "fetch_switchbot_device_status", "/v1.1/devices/*", R"({
    "statusCode": 100,
    "body": {
        "deviceId": "C271111EC0AB",
        "deviceType": "Meter",
        "hubDeviceId": "FA7310762361",
        "humidity": 52,
        "temperature": 26.1
    },
    "message": "success"
})",
       R"({"deviceId":"C271111EC0AB","deviceType":"Meter","hubDeviceId":"FA7310762361","battery":null,"version":null,"temperature":26.1,"humidity":52})",
       ""},
      {"the Curtain sample", "fetch_switchbot_device_status", "/v1.1/devices/*", R"({
    "statusCode": 100,
    "body": {
        "deviceId": "E2F6032048AB",
        "deviceType": "Curtain",
        "hubDeviceId": "FA7310762361",
        "calibrate": true,
        "group": false,
        "moving": false,
        "slidePosition": 0
    },
    "message": "success"
})",
       R"({"deviceId":"E2F6032048AB","deviceType":"Curtain","hubDeviceId":"FA7310762361","battery":null,"version":null,"temperature":null,"humidity":null})",
       ""},

      // No hub named: the key stays, as an empty text.
      {"Humidifier", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "500291B269BE",
        "deviceType": "Humidifier",
        "power": "on",
        "humidity": 45,
        "temperature": 22.5,
        "nebulizationEfficiency": 34,
        "auto": false,
        "childLock": false,
        "sound": true,
        "lackWater": false)body"),
       R"({"deviceId":"500291B269BE","deviceType":"Humidifier","hubDeviceId":"","battery":null,"version":null,"temperature":22.5,"humidity":45})",
       ""},
      {"Home Climate Panel", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "B0E9FE5A1C2D",
        "deviceType": "Home Climate Panel",
        "battery": 90,
        "version": "V1.1-1.2",
        "temperature": 21.4,
        "humidity": 48,
        "moveDetected": false,
        "brightness": 30)body"),
       R"({"deviceId":"B0E9FE5A1C2D","deviceType":"Home Climate Panel","hubDeviceId":"","battery":90,"version":"V1.1-1.2","temperature":21.4,"humidity":48})",
       ""},
      {"Plug Mini (EU)", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "6055F92F0A1C",
        "deviceType": "Plug Mini (EU)",
        "switchStatus": 1,
        "voltage": 230.1,
        "power": 12.5,
        "electricCurrent": 54.3,
        "usedElectricity": 120,
        "version": "V1.2-1.4")body"),
       R"json({"deviceId":"6055F92F0A1C","deviceType":"Plug Mini (EU)","hubDeviceId":"","battery":null,"version":"V1.2-1.4","temperature":null,"humidity":null})json",
       ""},
      {"Battery Circulator Fan", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "C1D2E3F4A5B6",
        "deviceName": "Desk Fan",
        "deviceType": "Battery Circulator Fan",
        "mode": "direct",
        "version": "V4.2",
        "battery": 80,
        "power": "on",
        "nightStatus": "off",
        "oscillation": "on",
        "verticalOscillation": "off",
        "chargingStatus": "charging",
        "fanSpeed": 40)body"),
       R"({"deviceId":"C1D2E3F4A5B6","deviceType":"Battery Circulator Fan","hubDeviceId":"","battery":80,"version":"V4.2","temperature":null,"humidity":null})",
       ""},
      {"Circulator Fan", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "C1D2E3F4A5B7",
        "deviceName": "Floor Fan",
        "deviceType": "Circulator Fan",
        "mode": "natural",
        "version": "V4.2",
        "power": "off",
        "nightStatus": "1",
        "oscillation": "off",
        "verticalOscillation": "off",
        "fanSpeed": 1)body"),
       R"({"deviceId":"C1D2E3F4A5B7","deviceType":"Circulator Fan","hubDeviceId":"","battery":null,"version":"V4.2","temperature":null,"humidity":null})",
       ""},
      {"Garage Door Opener", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "D4E5F6A7B8C9",
        "deviceType": "Garage Door Opener",
        "doorStatus": 1,
        "online": true,
        "version": "V1.0-1.0")body"),
       R"({"deviceId":"D4E5F6A7B8C9","deviceType":"Garage Door Opener","hubDeviceId":"","battery":null,"version":"V1.0-1.0","temperature":null,"humidity":null})",
       ""},
      // An integer version, with and without a hub.
      {"Evaporative Humidifier", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "E7F8A9B0C1D2",
        "deviceType": "Humidifier2",
        "power": "on",
        "humidity": 50,
        "mode": 7,
        "drying": false,
        "childLock": false,
        "filterElement": {"effectiveUsageHours": 240, "usedHours": 20},
        "version": 105)body"),
       R"({"deviceId":"E7F8A9B0C1D2","deviceType":"Humidifier2","hubDeviceId":"","battery":null,"version":"105","temperature":null,"humidity":50})",
       ""},
      {"Blind Tilt", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "F1B2C3D4E5F6",
        "deviceType": "Blind Tilt",
        "hubDeviceId": "FA7310762361",
        "version": 12,
        "calibrate": true,
        "group": false,
        "moving": false,
        "direction": "up",
        "slidePosition": 50)body"),
       R"({"deviceId":"F1B2C3D4E5F6","deviceType":"Blind Tilt","hubDeviceId":"FA7310762361","battery":null,"version":"12","temperature":null,"humidity":null})",
       ""},
      // "returns null if not a bluetooth device"
      {"Air Purifier VOC", "fetch_switchbot_device_status", "/v1.1/devices/*", status_answer(R"body(
        "deviceId": "A0B1C2D3E4F5",
        "deviceType": "Air Purifier VOC",
        "power": "ON",
        "version": "V4.2",
        "hubDeviceId": null,
        "mode": 2,
        "childLock": 0)body"),
       R"({"deviceId":"A0B1C2D3E4F5","deviceType":"Air Purifier VOC","hubDeviceId":"","battery":null,"version":"V4.2","temperature":null,"humidity":null})",
       ""},
      // A status that names no device or no kind is still unreadable.
      {"a status without deviceId", "fetch_switchbot_device_status", "/v1.1/devices/*",
       R"({"statusCode":100,"body":{"deviceType":"Humidifier","power":"on"},"message":"success"})", std::nullopt,
       R"(JSON Parse Error: missing field `deviceId` at line 1 column 65 - Response: {"statusCode":100,"body":{"deviceType":"Humidifier","power":"on"},"message":"success"})"},
      {"a status without deviceType", "fetch_switchbot_device_status", "/v1.1/devices/*",
       R"({"statusCode":100,"body":{"deviceId":"500291B269BE","version":12},"message":"success"})", std::nullopt,
       R"(JSON Parse Error: missing field `deviceType` at line 1 column 65 - Response: {"statusCode":100,"body":{"deviceId":"500291B269BE","version":12},"message":"success"})"},
  };
  for (const auto& c : cases) {
    // The canned answer holds for one request, so it is used up by the command below and cannot
    // reach the next case.
    server_.fail({.path = c.path, .body = c.body, .times = 1});
    // The list command takes no arguments. The status command gets one fixed id for all cases,
    // which need not match the id in the answer.
    auto r = c.command == "fetch_switchbot_devices" ? commands_.invoke(c.command)
                                                    : commands_.invoke(c.command, {{"deviceId", "C271111EC0AB"}});
    if (c.answer) {
      // The ASSERT guards the dereference below. It also ends the loop, so cases after the first
      // unexpected failure are not run; what tells which one it was.
      ASSERT_THAT(r, IsOk()) << c.what;
      EXPECT_EQ(*r, *c.answer) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      // Compared in full, so the position and the quoted response in a parse error count as well.
      EXPECT_EQ(r.error().text(), c.error) << c.what;
    }
  }
}

// Separates three kinds of failure by their opening words: an HTTP status outside success, a
// refusing statusCode inside a 200 answer, and a body that cannot be read.
TEST_F(SwitchBotCommands, FailuresOfTheServiceAndItsAnswers) {
  credentials("tok", "sec");
  // Far longer than the 200 bytes of a response that a parse error quotes.
  const std::string big(5000, 'x');
  struct Case {
    int status;
    std::string body;
    // The expected beginning of the message; empty means that any failure will do.
    std::string error;
  };
  const Case cases[] = {
      {200, R"({"statusCode":190,"body":{"deviceList":[],"infraredRemoteList":[]}})", "SwitchBot API Error: 190 - None"},
      {200, R"({"statusCode":-5,"message":"a\"b\\c\nd\u0001","body":{"deviceList":[],"infraredRemoteList":[]}})",
       R"(SwitchBot API Error: -5 - Some("a\"b\\c\nd\u{1}"))"},
      {401, "no entry", "API Error: 401 Unauthorized - no entry"},
      {599, "odd", "API Error: 599 <unknown status code> - odd"},
      {200, R"({"statusCode":100,"body":{}})", ""},
      {200, big, "JSON Parse Error: "},
      {200, R"({"statusCode":100,"body":{"deviceList":[],"infraredRemoteList":[]}}{})", "JSON Parse Error: trailing characters"},
  };
  for (const auto& c : cases) {
    server_.fail({.path = "/v1.1/devices", .status = c.status, .body = c.body, .times = 1});
    auto r = commands_.invoke("fetch_switchbot_devices");
    // Only the first 80 characters of the body go into the failure text, which keeps the
    // 5000-character case readable.
    ASSERT_FALSE(r) << c.body.substr(0, 80);
    if (!c.error.empty()) {
      EXPECT_THAT(r, HasError(StartsWith(c.error)));
    }
  }
  server_.fail({.path = "/v1.1/devices", .body = big, .times = 1});
  auto parse = commands_.error("fetch_switchbot_devices");
  // Exactly 200 characters follow the label: one more or fewer and the text would not end this
  // way.
  EXPECT_TRUE(parse.ends_with(" - Response: " + std::string(200, 'x'))) << parse.substr(0, 300);
  // The excerpt ends on a whole character.
  server_.fail({.path = "/v1.1/devices", .body = std::string(199, 'x') + "é" + big, .times = 1});
  parse = commands_.error("fetch_switchbot_devices");
  // The accented letter takes bytes 200 and 201, so a cut at 200 would split it. The excerpt steps
  // back to 199 bytes and stays valid UTF-8.
  EXPECT_TRUE(parse.ends_with(" - Response: " + std::string(199, 'x'))) << parse.substr(parse.size() - 220);
  server_.fail({.path = "/v1.1/devices", .body = R"({"statusCode":100,"body":{}})", .times = 1});
  // This answer is shorter than the limit and is quoted whole. Column 27 is the closing brace of
  // the empty body, where deviceList is found missing.
  EXPECT_EQ(
      commands_.error("fetch_switchbot_devices"),
      R"(JSON Parse Error: missing field `deviceList` at line 1 column 27 - Response: {"statusCode":100,"body":{}})");
}

// Goes through a timeout, a request that cannot be built and a refused connection. All three are
// reported as HTTP Error, with different words after it.
TEST_F(SwitchBotCommands, TransportFailuresAndAStalledServiceEndInAnHttpError) {
  credentials("tok", "sec");
  {
    // Takes effect although the commands were registered earlier, so the limit is not fixed at
    // registration. The block ends it before the cases below.
    env::ScopedOverride limit("HALVO_SWITCHBOT_TIMEOUT_MS", "300");
    // The delay of 10 s lies far beyond the 300 ms limit, so the command has to give up by itself.
    server_.fail({.path = "/v1.1/devices", .delay = 10s, .times = 1});
    EXPECT_EQ(
        commands_.error("fetch_switchbot_devices"),
        "HTTP Error: error sending request for url (" + server_.base_url() + "/v1.1/devices): operation timed out");
  }
  // Storing accepts the line break. Sent as it is, the text after it would become a header of its
  // own, so the fetch has to fail while the request is being built.
  EXPECT_EQ(commands_.invoke("set_switchbot_token", {{"token", "tok\r\nX-Injected: 1"}}), "null");
  auto injected = commands_.invoke("fetch_switchbot_devices");
  ASSERT_FALSE(injected);
  EXPECT_THAT(injected, HasError(StartsWith("HTTP Error: builder error for url (")));
  // The message must not repeat any part of the token.
  EXPECT_EQ(injected.error().text().find("tok"), std::string::npos);
  // Puts a usable token back; with the broken one the next fetch would fail before it tried to
  // connect.
  EXPECT_EQ(commands_.invoke("set_switchbot_token", {{"token", "tok"}}), "null");
  // Lies over the fixture's own override of the same variable and, being local, ends before it.
  env::ScopedOverride refused("HALVO_SWITCHBOT_BASE_URL", test::HttpServer::refused_base_url());
  auto r = commands_.invoke("fetch_switchbot_devices");
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("HTTP Error: error sending request for url (")));
}

// The room is built with its settings and its clock: it asks the service they
// name, within the time limit they give, and signs by that clock, whatever the
// process environment names.
TEST_F(SwitchBotCommands, TheRoomAsksTheServiceItsSettingsNameWithinTheirLimit) {
  credentials("tok", "sec");
  // Has no routes; it exists to be named by the process environment and to count the requests that
  // reach it, which must stay at none.
  test::HttpServer elsewhere;
  env::ScopedOverride process{"HALVO_SWITCHBOT_BASE_URL", elsewhere.base_url()};
  // These values contradict the environment on purpose: the address is the fixture's server, and
  // the limit is 200 ms.
  const test::FixedSettings settings{{"HALVO_SWITCHBOT_BASE_URL", server_.base_url()},
                                     {"HALVO_SWITCHBOT_TIMEOUT_MS", "200"}};
  time::TestClock clock(time::Instant(1700000000123456789ns));
  // A second harness with its own registration. It finds the credentials that commands_ stored
  // because both use the same data folder. Settings and clock are declared before it and so
  // outlive it.
  test::CommandHarness room{[&](shell::Dispatcher& d) {
    register_switchbot_commands(d, test::process_outside().with_settings(settings).with_clock(clock));
  }};
  ASSERT_THAT(room.invoke("fetch_switchbot_devices"), IsOk());
  auto sent = server_.requests().back();
  // The fixed clock makes t exact here, where the test with the process clock could only check its
  // length.
  EXPECT_EQ(sent.header("t"), "1700000000123");
  EXPECT_EQ(sent.header("sign"), expected_sign("tok", "sec", "1700000000123", sent.header("nonce")));
  ASSERT_THAT(room.invoke("fetch_switchbot_device_status", {{"deviceId", "B2"}}), IsOk());
  EXPECT_EQ(server_.requests().back().target, "/v1.1/devices/B2/status");
  // Both commands have run by now, so neither took its address from the environment.
  EXPECT_EQ(elsewhere.request_count(), 0u);

  // 3000 ms against a limit of 200 ms; without the limit from the settings the answer would arrive
  // and the command would not time out.
  server_.fail({.path = "/v1.1/devices", .delay = std::chrono::milliseconds(3000), .times = 1});
  auto stalled = room.error("fetch_switchbot_devices");
  EXPECT_THAT(stalled, StartsWith("HTTP Error: "));
  EXPECT_NE(stalled.find("timed out"), std::string::npos) << stalled;
}

}  // namespace
