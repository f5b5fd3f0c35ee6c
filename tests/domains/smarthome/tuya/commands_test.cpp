// The tuya_* commands through the dispatcher, against the loopback cloud that
// checks every signature. Time is a test clock: the rate-limit windows and
// the refresh stamps move only when a test says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <future>
#include <thread>

#include "domains/smarthome/tuya/commands/tuya_commands.h"
#include "domains/smarthome/tuya/register.h"
#include "fake_tuya_cloud.h"
#include "platform/env/env.h"
#include "testkit/command_harness.h"
#include "testkit/http_server.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::tuya;
using namespace std::chrono_literals;
using Json = json::Value;

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The clock starts at a whole second, so the `t` header, which counts milliseconds, is this number
// with three zeros behind it, and the refresh stamps are kT0 plus whatever a test has advanced.
constexpr std::int64_t kT0 = 1700000000;  // Unix seconds of the test clock's start

// Four entries, each reaching a different rule of the list. `lamp` is complete. `plug` has both
// names, and `customName` wins over `name`. `th` has no name and becomes "Unknown Device". The
// last entry has no id and is dropped, so three devices come out.
const char* kTuyaDevices = R"({"success":true,"result":[
  {"id":"lamp","name":"Lamp","category":"dj","isOnline":true,"room_id":"r1"},
  {"id":"plug","customName":"Plug","name":"x","category":"cz","isOnline":false},
  {"id":"th","category":"wsdcg","isOnline":true},
  {"category":"dj","isOnline":true}]})";

// Holds the loopback cloud, the environment override that leads to it, the test clock, the managed
// state and the dispatcher with the commands registered. Member order matters here: each member is
// built after those it draws on and is destroyed before them.
class TuyaCommands : public ::testing::Test {
 protected:
  // Runs after every member is built, so the commands are already registered when the state is
  // handed over. A test must not invoke a command that needs the state before this.
  TuyaCommands() { commands_.app().manage(state_); }

  // Returns the command's result untouched, so a caller can look at the error text as well as at
  // the token. A key other than the default makes the cloud refuse the signature.
  Result<std::string> init(const std::string& key = "testaccesskey") {
    return commands_.invoke("tuya_init", {{"config", {{"access_id", "testaccessid"}, {"access_key", key}}}});
  }
  // ASSERT leaves only this function when it fails, not the test that called it. The test then
  // runs on without a client, and its later expectations report "Tuya client not initialized".
  void connect() { ASSERT_THAT(init(), IsOk()); }
  // Makes no expectation of its own, because it is also called from several threads at once; the
  // caller judges the result.
  Result<std::string> toggle(const std::string& id, bool on) {
    return commands_.invoke("tuya_toggle_device", {{"deviceId", id}, {"turnOn", on}});
  }

  test::FakeTuyaCloud cloud_;
  // Must follow `cloud_`, whose address it reads. It has to be in place before `tuya_init` runs,
  // or the client would not be sent to the loopback server.
  env::ScopedOverride base_{"HALVO_TUYA_BASE_URL", cloud_.base_url()};
  time::TestClock clock_{time::Instant(std::chrono::seconds(kT0))};
  std::shared_ptr<TuyaState> state_ = std::make_shared<TuyaState>();
  // The lambda reads `clock_`, so it must stay declared below it. The same clock then drives the
  // stamps, the request times and the limiter windows of the registered commands.
  test::CommandHarness commands_{[this](shell::Dispatcher& d) { register_tuya_commands(d, test::process_outside().with_clock(clock_)); }};
};

TEST_F(TuyaCommands, ConnectKeepsTheClientOnlyAfterATokenCame) {
  EXPECT_EQ(commands_.invoke("tuya_is_connected"), "false");
  for (auto name : {"tuya_get_devices", "tuya_get_overview", "tuya_refresh_online_devices"})
    EXPECT_EQ(commands_.error(name), "Tuya client not initialized") << name;
  // The arguments given here are well formed, as are those of the two calls below. Otherwise the
  // argument check would answer first and the missing client would never show.
  EXPECT_EQ(commands_.error("tuya_get_device_properties", {{"deviceId", "d"}}), "Tuya client not initialized");
  EXPECT_EQ(toggle("d", true).error().text(), "Tuya client not initialized");
  EXPECT_EQ(commands_.error("tuya_get_rate_limit_info", {{"onlineDevices", 1}, {"currentInterval", 9}}),
            "Tuya client not initialized");

  // Three answers that leave no client behind: a refusal with a message, one without, where the
  // text after the colon stays empty, and a success that carries no `result`.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"success":false,"msg":"M","code":1010})", "Failed to authenticate: Authentication failed: M"},
      {R"({"success":false,"code":1010})", "Failed to authenticate: Authentication failed: "},
      {R"({"success":true})", "Failed to authenticate: No token result received"},
  };
  for (const auto& [answer, error] : refused) {
    cloud_.token_answer(answer);
    EXPECT_EQ(init().error().text(), error) << answer;
    EXPECT_EQ(commands_.invoke("tuya_is_connected"), "false");
  }
  // The status 502 does not appear in the expected error. The body is parsed regardless, and the
  // error gives the position at which the parser gave up.
  cloud_.token_answer("<html>", 502);
  auto garbled = init();
  ASSERT_FALSE(garbled);
  EXPECT_THAT(garbled, HasError(StartsWith("Failed to authenticate: ")));
  EXPECT_THAT(garbled, HasError(HasSubstr(" at line 1 column ")));

  // A 500 with a good envelope is judged by `success` like any other answer.
  cloud_.token_answer(
      R"({"success":true,"result":{"access_token":"tok123","refresh_token":"ref","uid":"u1","expire_time":7200,"x":1}})",
      500);
  // The result is built from the four token fields, so the extra `x` in the cloud's answer is
  // gone. Comparing the text also fixes the order of the keys.
  EXPECT_EQ(init(), R"({"access_token":"tok123","refresh_token":"ref","uid":"u1","expire_time":7200})");
  EXPECT_EQ(commands_.invoke("tuya_is_connected"), "true");
  EXPECT_TRUE(cloud_.refusals().empty());
  auto token_request = cloud_.server.requests_to("/v1.0/token").back();
  EXPECT_EQ(token_request.target, "/v1.0/token?grant_type=1");
  // kT0 in milliseconds: 1700000000 seconds become 1700000000000. The header follows the test
  // clock, which has not moved.
  EXPECT_EQ(token_request.header("t"), "1700000000000");

  // A later refused connect leaves the earlier connection in use.
  EXPECT_EQ(init("wrong key").error().text(), "Failed to authenticate: Authentication failed: sign invalid");
  // The refusal is recorded by the cloud itself. It still had a good token answer set, so the
  // signature check comes ahead of the prepared answer.
  EXPECT_EQ(cloud_.refusals(), std::vector<std::string>{"sign"});
  EXPECT_EQ(commands_.invoke("tuya_is_connected"), "true");
  // The state still holds the client from the good connect, with its token, so a signed call gets
  // through after the refused one.
  EXPECT_EQ(commands_.invoke("tuya_get_devices"), "[]");
}

// The clock stands still for the first five calls, so they share one window. Toggles and
// `tuya_control_device` draw on the same limit of four: two toggles and two control calls pass,
// and the next toggle is refused.
TEST_F(TuyaCommands, ToggleSendsTheSignedPropertiesBodyWithinTheControlLimit) {
  connect();
  EXPECT_EQ(toggle("dev1", true), "true");
  ASSERT_EQ(cloud_.issued().size(), 1u);
  // `properties` is a string that itself holds JSON, not a nested object, hence the escaped quotes
  // in the body.
  EXPECT_EQ(cloud_.issued()[0], (std::pair<std::string, std::string>{"dev1", R"({"properties":"{\"switch_led\":true}"})"}));
  // An empty command list is no error. It is sent as an empty properties object and uses a slot
  // like any other call.
  EXPECT_EQ(commands_.invoke("tuya_control_device", {{"deviceId", "dev1"}, {"commands", Json::array()}}), "true");
  // A command may be given as an object with `code` and `value`, or as a two-element array in that
  // order. Both forms are mixed here.
  EXPECT_EQ(commands_.invoke("tuya_control_device",
                             {{"deviceId", "dev1"},
                              {"commands", {{{"code", "switch_led"}, {"value", true}}, {"bright_value", 10}}}}),
            "true");
  EXPECT_EQ(toggle("dev1", false), "true");
  EXPECT_EQ(toggle("dev1", true).error().text(), "Failed to control device: Rate limit exceeded for control API calls");
  auto issued = cloud_.issued();
  ASSERT_EQ(issued.size(), 4u);  // the fifth sent nothing
  EXPECT_EQ(issued[1].second, R"({"properties":"{}"})");
  // The two commands were given with `switch_led` first, yet the body has the keys in alphabetical
  // order. The signature covers the body, so the text that is signed must be the text that is
  // sent.
  EXPECT_EQ(issued[2].second, R"({"properties":"{\"bright_value\":10,\"switch_led\":true}"})");
  EXPECT_EQ(issued[3].second, R"({"properties":"{\"switch_led\":false}"})");
  EXPECT_TRUE(cloud_.refusals().empty());
  auto sent = cloud_.server.requests_to("/v2.0/cloud/thing/dev1/shadow/properties/issue").front();
  EXPECT_EQ(sent.header("sign"), test::FakeTuyaCloud::expected_sign("testaccessid", "testaccesskey", "tok123",
                                                                    "1700000000000", "POST", sent.target, sent.body));
  // The same signature as a fixed literal. The check above compares the client with a helper of
  // the tests, and would still pass if both went wrong in the same way; this one would not.
  EXPECT_EQ(sent.header("sign"), "CB50AD76821190F72E80DDBF5B2BD73D7D851A1DB487728FD5619EFDBC4F56BA");

  // One second is enough to open a new window, so the device that was just refused accepts a
  // command again.
  clock_.advance(1s);
  EXPECT_EQ(toggle("dev1", true), "true");

  cloud_.issue_answer(R"({"success":false,"msg":"device offline"})");
  // The prefix stands there twice because two layers add it: the client to a refusal by the cloud,
  // the command to whatever error the client returns. The limiter's error above gets it once.
  EXPECT_EQ(toggle("dev1", true).error().text(), "Failed to control device: Failed to control device: device offline");
}

// All sixteen calls fall into one window because nobody moves the clock. Each goes to a different
// device, so the limit belongs to the connection and not to a device. Which four pass depends on
// the scheduling, so only the counts are checked.
TEST_F(TuyaCommands, ConcurrentCommandsShareOneLimitAcrossClientCopies) {
  connect();
  constexpr int kThreads = 16;
  std::vector<std::future<Result<std::string>>> answers;
  // `std::launch::async` gives each call its own thread. With the default policy a call could wait
  // until `get()` and run on the test's thread, and nothing would overlap.
  for (int i = 0; i < kThreads; ++i)
    answers.push_back(std::async(std::launch::async, [this, i] { return toggle("dev" + std::to_string(i), true); }));
  int passed = 0, limited = 0;
  for (auto& a : answers) {
    auto r = a.get();
    if (r) {
      EXPECT_EQ(*r, "true");
      ++passed;
    } else {
      EXPECT_EQ(r.error().text(), "Failed to control device: Rate limit exceeded for control API calls");
      ++limited;
    }
  }
  EXPECT_EQ(passed, 4);
  EXPECT_EQ(limited, kThreads - 4);
  // Counts on the cloud's side as well: the twelve refused calls were stopped before anything was
  // sent.
  EXPECT_EQ(cloud_.issued().size(), 4u);
}

TEST_F(TuyaCommands, DeviceListOverviewAndRefresh) {
  connect();
  cloud_.devices_answer(kTuyaDevices);
  cloud_.properties_answer("lamp", R"({"success":true,"result":{"properties":[
      {"code":"switch_led","value":true},{"code":"bright_value","value":500}]}})");
  // A failing properties call does not fail the list. `th` stays in it as Online, with `state`
  // false and `value` null.
  cloud_.properties_answer("th", R"({"success":false,"msg":"no"})");
  const Json expected = Json::parse(R"([
    {"id":"lamp","name":"Lamp","device_type":"Light","status":"Online","state":true,"value":500.0,"room":"r1","ip":null,"mac":null,"version":null},
    {"id":"plug","name":"Plug","device_type":"Switch","status":"Offline","state":false,"value":null,"room":null,"ip":null,"mac":null,"version":null},
    {"id":"th","name":"Unknown Device","device_type":"Sensor","status":"Online","state":false,"value":null,"room":null,"ip":null,"mac":null,"version":null}])");
  auto list = commands_.invoke("tuya_get_devices");
  ASSERT_THAT(list, IsOk());
  // Looks at the raw text because the number's form matters: the cloud sent 500, and the command
  // answers with the floating point 500.0.
  EXPECT_NE(list->find(R"("value":500.0)"), std::string::npos);
  EXPECT_EQ(Json::parse(*list), expected);
  auto list_request = cloud_.server.requests_to("/v2.0/cloud/thing/device").back();
  EXPECT_EQ(list_request.target, "/v2.0/cloud/thing/device?page_size=20");
  // Properties asked for the online devices only, in list order.
  std::vector<std::string> asked;
  for (const auto& r : cloud_.server.requests())
    if (r.path.ends_with("/shadow/properties")) asked.push_back(r.path);
  // `plug` is offline, so no request is spent on it and it keeps `state` false. The entry without
  // an id causes no request either.
  EXPECT_EQ(asked, (std::vector<std::string>{"/v2.0/cloud/thing/lamp/shadow/properties",
                                             "/v2.0/cloud/thing/th/shadow/properties"}));

  auto overview = commands_.ok_json("tuya_get_overview");
  EXPECT_EQ(overview, (Json{{"home_id", "default"}, {"name", "My Smart Home"}, {"devices", expected}}));
  // The raw text fixes the order of the leading keys, in addition to the values compared above.
  EXPECT_TRUE(commands_.invoke("tuya_get_overview")
                  ->starts_with(R"({"home_id":"default","name":"My Smart Home","devices":[{)"));

  clock_.advance(5s);
  auto online = commands_.ok_json("tuya_refresh_online_devices");
  EXPECT_EQ(online, (Json{expected[0], expected[2]}));
  auto status = commands_.ok_json("tuya_get_auto_refresh_status");
  // The earlier list and overview calls did not count; only the refresh command raises
  // `total_refreshes`.
  EXPECT_EQ(status["total_refreshes"], 1);
  EXPECT_EQ(status["last_refresh"], kT0 + 5);
  // The refresh happened at kT0 + 5 and the default interval is 30 seconds, which gives kT0 + 35.
  // The stamp is set even though auto refresh is not active.
  EXPECT_EQ(status["next_refresh"], kT0 + 35);
  EXPECT_EQ(status["is_active"], false);

  cloud_.devices_answer(R"({"success":true,"result":[{"id":"plug","category":"cz","isOnline":false}]})");
  // No device online is a successful refresh with an empty list, and so is a `result` of null
  // below. Both are counted, which takes the total from 1 to 3.
  EXPECT_EQ(commands_.invoke("tuya_refresh_online_devices"), "[]");
  cloud_.devices_answer(R"({"success":true,"result":null})");
  EXPECT_EQ(commands_.invoke("tuya_refresh_online_devices"), "[]");
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_status")["total_refreshes"], 3);

  // How the refusal text is put together: `error_code` is taken before `code`, and `message`
  // serves when `msg` is absent. A numeric code is shown as quoted text, a quote inside a value is
  // escaped, and an absent value is shown as None.
  const std::pair<std::string, std::string> failing[] = {
      {R"({"success":false,"code":1010,"msg":"token invalid"})",
       R"(Failed to get devices: Failed to get devices: code=Some("1010") msg=Some("token invalid"))"},
      {R"({"success":false,"error_code":"E\"1","code":5,"message":"m"})",
       R"(Failed to get devices: Failed to get devices: code=Some("E\"1") msg=Some("m"))"},
      {R"({"success":false})", "Failed to get devices: Failed to get devices: code=None msg=None"},
  };
  for (const auto& [answer, error] : failing) {
    cloud_.devices_answer(answer);
    EXPECT_EQ(commands_.error("tuya_refresh_online_devices"), error);
    EXPECT_EQ(commands_.error("tuya_get_devices"), error);
  }
  // `result` must be null or an array. An object is a read error, not an empty list, even if it
  // holds a list inside.
  cloud_.devices_answer(R"({"success":true,"result":{"list":[]}})");
  auto unreadable = commands_.invoke("tuya_get_devices");
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable,
              HasError(StartsWith("Failed to get devices: invalid type: map, expected a sequence at line 1")));
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_status")["total_refreshes"], 3);  // failures count nothing
  EXPECT_TRUE(cloud_.refusals().empty());
}

// One page of the device list in the cloud's documented shape (the sample
// device of "Query devices in project", its id numbered), devices `first`
// to `first + count - 1`, online where `online` says so.
std::string device_page(int first, int count, std::function<bool(int)> online = [](int) { return false; }) {
  Json result = Json::array();
  for (int i = first; i < first + count; ++i) {
    Json d = Json::parse(R"({"sub":false,"productId":"h9soglkuugftb***","activeTime":1659422574,"ip":"124.90.34.***",
      "icon":"smart/icon/baydffaa6539efg/a6cdd065abcde3bfb689152eda***.png","timeZone":"+08:00",
      "customName":"Robot Vacuum in Living Room","isOnline":true,"lon":"20.0641","updateTime":1659422574,
      "uuid":"vdevo165abcd98***","productName":"Robot Vacuum A001","createTime":1659422574,"name":"Robot Vacuum-vdevo",
      "id":"vdevo165abcd98***","category":"cz","lat":"50.3029","localKey":"06f4adf1e5fc4***"})");
    // Must give the same text as `device_id`, because the tests key the following page by the id
    // of the last device on the page before.
    d["id"] = fmt::format("vdevo165abcd98{:03}", i);
    d["isOnline"] = online(i);
    result.push_back(std::move(d));
  }
  return Json{{"tid", "a8bcb54fb8e411eda71e169efc83a172"}, {"result", result}, {"t", 1677752774750}, {"success", true}}
      .dump(4);
}

std::string device_id(int i) { return fmt::format("vdevo165abcd98{:03}", i); }

// Each page is requested with the id of the last device received as `last_id`. A page with fewer
// than 20 devices ends the list. A full one does not, so exactly 20 devices need a second request
// that comes back empty. A failure on any page fails the whole list, with no partial result.
TEST_F(TuyaCommands, TheDeviceListIsReadPageByPageToItsEnd) {
  connect();
  struct Case {
    const char* what;
    std::function<void(test::FakeTuyaCloud&)> serve;
    // Also decides how many properties calls are expected: only the case with 25 devices has a
    // complete list with an online device in it.
    int devices;  // -1: the list fails
    std::string error;
    std::vector<std::string> asked;  // the last_id of each list request ("" for none)
  };
  const std::string expired =
      R"({"code":1010,"msg":"token is expired","success":false,"t":1677752774750,"tid":"a8bcb54fb8e411eda71e169efc83a172"})";
  const Case cases[] = {
      {"25 devices on two pages",
       [](auto& c) {
         // The second page holds 5 devices, fewer than 20, so no third request follows. Only
         // device 24 is online.
         c.devices_answer(device_page(0, 20));
         c.devices_page(device_id(19), device_page(20, 5, [](int i) { return i == 24; }));
       },
       25, "", {"", device_id(19)}},
      {"a full last page, then an empty one",
       [](auto& c) {
         c.devices_answer(device_page(0, 20));
         c.devices_page(device_id(19), device_page(0, 0));
       },
       20, "", {"", device_id(19)}},
      {"a failing second page fails the list",
       [&](auto& c) {
         // The whole first page is online, so properties calls would show up if they were made
         // before the list was complete.
         c.devices_answer(device_page(0, 20, [](int) { return true; }));
         c.devices_page(device_id(19), expired);
       },
       -1, R"(Failed to get devices: Failed to get devices: code=Some("1010") msg=Some("token is expired"))",
       {"", device_id(19)}},
      {"a second page that is not an envelope",
       [](auto& c) {
         c.devices_answer(device_page(0, 20));
         c.devices_page(device_id(19), "<html>502 Bad Gateway</html>");
       },
       -1, "Failed to get devices: ", {"", device_id(19)}},
      {"a cloud that answers the first page again",
       [](auto& c) { c.devices_pager([](const std::string&) { return device_page(0, 20); }); },
       -1, R"(Failed to get devices: Paging stopped: the page after last_id "vdevo165abcd98019" ends where an earlier page ended)",
       {"", device_id(19)}},
      {"a list without end",
       [](auto& c) {
         c.devices_pager([](const std::string& last_id) {
           // The id's fixed part is 14 characters long and the number follows. After
           // "vdevo165abcd98019" the next page starts at 19 + 1 = 20, so the ids always move on
           // and only the page limit can end the reading.
           return device_page(last_id.empty() ? 0 : std::stoi(last_id.substr(14)) + 1, 20);
         });
       },
       -1, "Failed to get devices: Paging stopped: more than 50 pages of 20 devices", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clock_.advance(1s);  // a fresh window of the limiters for each case
    // The counts below are for one case, so the requests of the case before, and the token
    // request, must be gone.
    cloud_.server.clear_requests();
    c.serve(cloud_);
    auto list = commands_.invoke("tuya_get_devices");
    if (c.devices >= 0) {
      EXPECT_THAT(list, IsOk());
      // On a failed call the empty array keeps the checks below from reading a result that is not
      // there; the mismatch in size is then what gets reported.
      const Json devices = list ? Json::parse(*list) : Json::array();
      EXPECT_EQ(devices.size(), static_cast<std::size_t>(c.devices));
      for (int i = 0; i < c.devices && i < static_cast<int>(devices.size()); ++i) {
        EXPECT_EQ(devices[i]["id"], device_id(i));
        EXPECT_EQ(devices[i]["name"], "Robot Vacuum in Living Room");
        // The type comes from the category `cz` alone; the product name plays no part in it.
        EXPECT_EQ(devices[i]["device_type"], "Switch");
        EXPECT_EQ(devices[i]["ip"], "124.90.34.***");
      }
    } else {
      // Compares only the beginning, since the parser's wording for the HTML page is not fixed
      // here.
      EXPECT_THAT(list, HasError(StartsWith(c.error)));
    }
    auto pages = cloud_.server.requests_to("/v2.0/cloud/thing/device");
    if (!c.asked.empty()) {
      std::vector<std::string> asked;
      for (const auto& r : pages) {
        EXPECT_EQ(r.param("page_size"), "20");
        asked.push_back(r.param("last_id"));
      }
      EXPECT_EQ(asked, c.asked);
    } else {
      // The limit is reached by exactly this many requests; no further page is fetched to find out
      // whether the list would have ended.
      EXPECT_EQ(pages.size(), kMaxDevicePages);
    }
    // Properties are asked only once the whole list is in, and not at all when it fails.
    bool list_done = false;
    int properties = 0;
    for (const auto& r : cloud_.server.requests()) {
      if (r.path == "/v2.0/cloud/thing/device") {
        EXPECT_FALSE(list_done) << "a page after a properties call";
      }
      if (r.path.ends_with("/shadow/properties")) {
        list_done = true;
        ++properties;
      }
    }
    EXPECT_EQ(properties, c.devices == 25 ? 1 : 0);
    EXPECT_TRUE(cloud_.refusals().empty());  // every page signed over its sorted query
    // A pager takes precedence over the fixed pages, so it is removed before another case sets its
    // own.
    cloud_.devices_pager(nullptr);
  }
}

// 51 online devices on pages of 20, 20 and 11, all within one window. The properties limit is 50,
// so the last device gets no call. It is still listed as Online, with `state` false, although the
// cloud has `switch_led` true ready for it.
TEST_F(TuyaCommands, DevicesBeyondThePropertiesLimitStayInTheListUnfilled) {
  connect();
  for (int i = 0; i < 51; ++i)
    cloud_.properties_answer(device_id(i), R"({"success":true,"result":{"properties":[{"code":"switch_led","value":true}]}})");
  auto online = [](int) { return true; };
  cloud_.devices_answer(device_page(0, 20, online));
  cloud_.devices_page(device_id(19), device_page(20, 20, online));
  cloud_.devices_page(device_id(39), device_page(40, 11, online));
  auto devices = commands_.ok_json("tuya_get_devices");
  ASSERT_EQ(devices.size(), 51u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(devices[i]["state"], true) << i;
  EXPECT_EQ(devices[50]["state"], false);
  EXPECT_EQ(devices[50]["status"], "Online");
  // 54 requests in total. The three list pages take nothing from the properties limit, or fewer
  // than 50 devices would have been filled.
  EXPECT_EQ(cloud_.server.request_count(), 1u + 3u + 50u);  // token, three pages, 50 properties
}

// The token, the list and every device's properties go over the one
// connection the cloud keeps, and the next listing opens none.
TEST_F(TuyaCommands, TheDeviceListingKeepsOneConnectionToTheCloud) {
  connect();
  for (int i = 0; i < 17; ++i)
    cloud_.properties_answer(device_id(i), R"({"success":true,"result":{"properties":[{"code":"switch_led","value":true}]}})");
  cloud_.devices_answer(device_page(0, 17, [](int) { return true; }));
  for (int round = 0; round < 2; ++round) {
    auto devices = commands_.ok_json("tuya_get_devices");
    ASSERT_EQ(devices.size(), 17u);
  }
  // 1 + 2 × 18 = 37 requests. The two rounds make 34 properties calls in one window, below the
  // limit of 50, so none is left out.
  EXPECT_EQ(cloud_.server.request_count(), 1u + 2u * (1u + 17u));  // token; twice the list and 17 properties
  EXPECT_EQ(cloud_.server.connections_accepted(), 1u);
}

// The id contains the characters that would end a path segment, start a query or start a fragment.
// Unencoded, the request would go to another path.
TEST_F(TuyaCommands, PropertiesOfOneDeviceWithAnIdThatStaysInItsSegment) {
  connect();
  const std::string id = "a/b?c#d";
  cloud_.properties_answer(id, R"({"success":true,"result":{"properties":[{"code":"bright_value","value":12}]}})");
  clock_.advance(3s);
  // The answer has no `switch_led`, so `state` is false, and the integer 12 becomes 12.0.
  // `last_update` is the time of the call by the test clock.
  EXPECT_EQ(
      commands_.ok_json("tuya_get_device_properties", {{"deviceId", id}}),
      (Json{{"device_id", id}, {"status", "Online"}, {"state", false}, {"value", 12.0}, {"last_update", kT0 + 3}}));
  auto sent = cloud_.server.requests().back();
  EXPECT_EQ(sent.target, "/v2.0/cloud/thing/a%2Fb%3Fc%23d/shadow/properties");
  EXPECT_TRUE(cloud_.refusals().empty());  // signed over the encoded path

  // No answer was set for this id, so the cloud refuses it. As with the other commands, client and
  // command each add the prefix.
  EXPECT_EQ(commands_.error("tuya_get_device_properties", {{"deviceId", "gone"}}),
            "Failed to get device properties: Failed to get device properties: device not found");
}

TEST_F(TuyaCommands, RateLimitAdviceAfterConnecting) {
  connect();
  auto info = commands_.ok_json("tuya_get_rate_limit_info", {{"onlineDevices", 120}, {"currentInterval", 2}});
  EXPECT_EQ(info["min_interval_seconds"], 4);
  EXPECT_EQ(info["recommended_interval_seconds"], 8);
  // The current interval of 2 is below the minimum of 4 seconds for 120 devices. With 50 devices
  // the same interval is enough, and the warning is null.
  EXPECT_EQ(info["is_valid"], false);
  EXPECT_TRUE(info["warning_message"].get<std::string>().starts_with("Intervall zu niedrig! Minimum: 4 Sekunden\n"));
  EXPECT_EQ(
      commands_.ok_json("tuya_get_rate_limit_info", {{"onlineDevices", 50}, {"currentInterval", 2}})["warning_message"],
      nullptr);
  // Advice is never stored.
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_status")["rate_limit_info"]["current_interval_seconds"], 30);

  // One value for each way to miss an unsigned 32-bit integer: negative, fractional, and
  // 4294967296, which is one above the largest value.
  const std::pair<Json, std::string> bad[] = {
      {-1, "invalid value: integer `-1`, expected u32"},
      {1.5, "invalid type: floating point `1.5`, expected u32"},
      {4294967296, "invalid value: integer `4294967296`, expected u32"},
  };
  for (const auto& [n, why] : bad)
    EXPECT_EQ(commands_.error("tuya_get_rate_limit_info", {{"onlineDevices", n}, {"currentInterval", 2}}),
              "invalid args `onlineDevices` for command `tuya_get_rate_limit_info`: " + why);
}

// Works without `connect()`: the settings, start and stop need no client.
TEST_F(TuyaCommands, AutoRefreshSettingsStartAndStop) {
  EXPECT_EQ(
      commands_.invoke("tuya_get_auto_refresh_config"),
      R"({"enabled":false,"interval_seconds":30,"min_interval_seconds":1,"recommended_interval_seconds":2,"rate_limit_per_second":50})");
  // A minimum above the interval and a recommendation of 0 contradict each other, yet both are
  // stored as given. Only the unknown key `foo` is dropped.
  const Json config = {{"enabled", false},
                       {"interval_seconds", 45},
                       {"min_interval_seconds", 100},
                       {"recommended_interval_seconds", 0},
                       {"rate_limit_per_second", 7},
                       {"foo", 1}};
  auto stored = commands_.ok_json("tuya_update_auto_refresh_config", {{"config", config}});
  Json without_foo = config;
  without_foo.erase("foo");
  EXPECT_EQ(stored, without_foo);
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_config"), without_foo);

  Json partial = without_foo;
  partial.erase("rate_limit_per_second");
  EXPECT_EQ(
      commands_.error("tuya_update_auto_refresh_config", {{"config", partial}}),
      "invalid args `config` for command `tuya_update_auto_refresh_config`: missing field `rate_limit_per_second`");
  // The refused update changed nothing; the settings are replaced as a whole or not at all.
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_config"), without_foo);

  EXPECT_EQ(commands_.invoke("tuya_start_auto_refresh"), "true");
  auto status = commands_.ok_json("tuya_get_auto_refresh_status");
  EXPECT_EQ(status["is_active"], true);
  // Starting stamps the current time as the last refresh without doing one, so `total_refreshes`
  // stays 0 while `next_refresh` is already 45 seconds ahead.
  EXPECT_EQ(status["last_refresh"], kT0);
  EXPECT_EQ(status["next_refresh"], kT0 + 45);
  EXPECT_EQ(status["total_refreshes"], 0);
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_config")["enabled"], true);

  // An update leaves the stamps; the next start uses the new interval.
  without_foo["interval_seconds"] = 10;
  commands_.ok_json("tuya_update_auto_refresh_config", {{"config", without_foo}});
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_status")["next_refresh"], kT0 + 45);
  EXPECT_EQ(commands_.invoke("tuya_stop_auto_refresh"), "true");
  status = commands_.ok_json("tuya_get_auto_refresh_status");
  EXPECT_EQ(status["is_active"], false);
  // Stopping clears the active flag but keeps the stamp of the last refresh.
  EXPECT_EQ(status["last_refresh"], kT0);
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_config")["enabled"], false);  // the update set it back
  clock_.advance(100s);
  commands_.ok_json("tuya_start_auto_refresh");
  // The start at kT0 + 100 uses the interval of 10 stored before the stop, which gives kT0 + 110.
  EXPECT_EQ(commands_.ok_json("tuya_get_auto_refresh_status")["next_refresh"], kT0 + 110);
}

TEST_F(TuyaCommands, AStalledCloudEndsInAnErrorWithinTheTimeLimit) {
  // Must be set before the client is made. The limit runs in real time, as the test clock does not
  // move here, and is far shorter than the 10 second delay below.
  env::ScopedOverride limit("HALVO_TUYA_TIMEOUT_MS", "300");
  // `times = 1` stalls one request only, so the `connect()` further down gets its token.
  cloud_.server.fail({.path = "/v1.0/token", .delay = 10s, .times = 1});
  auto r = init();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Failed to authenticate: error sending request for url (" + cloud_.base_url() +
                           "/v1.0/token?grant_type=1): operation timed out");
  connect();
  cloud_.server.fail({.path = "/v2.0/cloud/thing/*", .delay = 10s, .times = 1});
  auto t = toggle("dev1", true);
  ASSERT_FALSE(t);
  EXPECT_THAT(t, HasError(StartsWith("Failed to control device: error sending request for url (")));
  EXPECT_THAT(t, HasError(EndsWith("operation timed out")));
}

// Connects first, so a command that slipped past the argument check would reach the cloud and show
// up in `issued()`.
TEST_F(TuyaCommands, ArgumentsAreCheckedBeforeTheBodyRuns) {
  connect();
  const std::pair<Json, std::string> bad[] = {
      {{{"deviceId", "d"}, {"commands", {{{"value", 1}}}}},
       "invalid args `commands` for command `tuya_control_device`: missing field `code`"},
      {{{"deviceId", "d"}, {"commands", {{"switch_led"}}}},
       "invalid args `commands` for command `tuya_control_device`: invalid length 1, expected struct TuyaCommand with 2 elements"},
      {{{"deviceId", 5}, {"commands", Json::array()}},
       "invalid args `deviceId` for command `tuya_control_device`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& [args, error] : bad) EXPECT_EQ(commands_.error("tuya_control_device", args), error);
  EXPECT_EQ(commands_.error("tuya_toggle_device", {{"deviceId", "d"}, {"turnOn", "yes"}}),
            "invalid args `turnOn` for command `tuya_toggle_device`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(commands_.error("tuya_init", {{"config", {{"access_id", "i"}}}}),
            "invalid args `config` for command `tuya_init`: missing field `access_key`");
  EXPECT_TRUE(cloud_.issued().empty());
}

// The limiter is asked before the token is looked for. Four control calls fail for want of a token
// and the fifth on the limit. The list and properties calls before them took none of the four
// slots. The errors carry no prefix because no command wraps them.
TEST(TuyaClientAlone, ACallWithoutATokenStillUsesALimiterSlot) {
  time::TestClock clock(time::Instant(1s));
  TuyaClient client({"id", "key"}, {.base_url = "http://127.0.0.1:9", .clock = &clock});
  EXPECT_EQ(list_devices(client).error().text(), "No access token available");
  EXPECT_EQ(get_device_properties(client, "d").error().text(), "No access token available");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(issue_device_commands(client, "d", {}).error().text(), i < 4 ? "No access token available"
                                                                    : "Rate limit exceeded for control API calls");
}

// The room is built with its settings: it connects to the cloud they name, and
// the client it keeps goes on asking there, whatever the process environment
// names; the requests are stamped by the room's clock.
TEST_F(TuyaCommands, TheRoomConnectsToTheCloudItsSettingsName) {
  test::HttpServer elsewhere;
  // Replaces the fixture's override for this test, so the process environment and the room's
  // settings name different servers. A client that read the environment would leave requests at
  // `elsewhere`.
  env::ScopedOverride process{"HALVO_TUYA_BASE_URL", elsewhere.base_url()};
  const test::FixedSettings settings{{"HALVO_TUYA_BASE_URL", cloud_.base_url()}};
  test::CommandHarness room{[&](shell::Dispatcher& d) {
    register_tuya_commands(d, test::process_outside().with_settings(settings).with_clock(clock_));
  }};
  room.app().manage(state_);
  ASSERT_THAT(room.invoke("tuya_init", {{"config", {{"access_id", "testaccessid"}, {"access_key", "testaccesskey"}}}}),
              IsOk());
  EXPECT_EQ(room.invoke("tuya_get_devices"), "[]");
  EXPECT_EQ(room.invoke("tuya_toggle_device", {{"deviceId", "lamp"}, {"turnOn", true}}), "true");
  EXPECT_EQ(cloud_.issued().size(), 1u);
  EXPECT_EQ(cloud_.server.requests_to("/v1.0/token").size(), 1u);
  EXPECT_EQ(cloud_.server.requests().back().header("t"), "1700000000000");
  EXPECT_TRUE(cloud_.refusals().empty());
  EXPECT_EQ(elsewhere.request_count(), 0u);
}

}  // namespace
