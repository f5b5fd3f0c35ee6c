// The Tuya records: reading the arguments, writing the answers, turning the
// cloud's device objects and properties into records, and the rate-limit advice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domains/smarthome/tuya/api/device_endpoints.h"
#include "domains/smarthome/tuya/commands/tuya_commands.h"
#include "domains/smarthome/tuya/models/tuya_records.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::tuya;

namespace {

using ::testing::StartsWith;

// Dereferences the parse result unchecked, so the text must be valid JSON.
json::Value v(std::string_view text) { return *json::parse(text); }

// An array fills the fields by position, an object by name. The unknown key "x" is ignored in an
// object, whereas a surplus array element is an error in the cases below.
TEST(TuyaRecords, ArgumentsReadAsObjectsOrArrays) {
  auto config = json::from_value<TuyaConfig>(v(R"(["id","key"])"));
  ASSERT_THAT(config, halvo::test::IsOk());
  EXPECT_EQ(config->access_id, "id");
  EXPECT_EQ(config->access_key, "key");
  EXPECT_EQ(json::from_value<TuyaConfig>(v(R"({"access_id":"i","access_key":"k","x":1})"))->access_key, "k");

  // Both shapes may be mixed in one list, and an explicit null is a valid command value that stays
  // null.
  auto commands = json::from_value<std::vector<TuyaCommand>>(
      v(R"([{"code":"switch_led","value":true},["bright_value",500],{"code":"c","value":null}])"));
  ASSERT_THAT(commands, IsOk());
  ASSERT_EQ(commands->size(), 3u);
  EXPECT_EQ((*commands)[1].code, "bright_value");
  EXPECT_EQ((*commands)[1].value, 500);
  EXPECT_TRUE((*commands)[2].value.is_null());

  struct Bad {
    const char* text;
    std::string error;
  };
  // Too short and too long arrays give different messages: one element names the struct and its
  // size, three elements only say that fewer were expected. A number is not converted to a string.
  const Bad config_cases[] = {
      {R"({"access_id":"i"})", "missing field `access_key`"},
      {R"(["i"])", "invalid length 1, expected struct TuyaConfig with 2 elements"},
      {R"(["i","k","x"])", "invalid length 3, expected fewer elements in array"},
      {R"({"access_id":"i","access_key":5})", "invalid type: integer `5`, expected a string"},
      {R"("x")", "invalid type: string \"x\", expected struct TuyaConfig"},
  };
  for (const auto& c : config_cases) {  // arguments come parsed: the value road
    auto r = json::from_value<TuyaConfig>(v(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_THAT(r, HasError(StartsWith(c.error))) << c.text;
  }
  // The repeated key is tested through from_text, because the raw text still holds both entries.
  EXPECT_TRUE(json::from_text<TuyaConfig>(R"({"access_id":"i","access_id":"j","access_key":"k"})")
                  .error().text()
                  .starts_with("duplicate field `access_id`"));
  // The same rules apply one level down: an error in an element fails the reading of the whole
  // list.
  const Bad command_cases[] = {
      {R"([{"value":1}])", "missing field `code`"},
      {R"([["switch_led"]])", "invalid length 1, expected struct TuyaCommand with 2 elements"},
      {R"([{"code":1,"value":1}])", "invalid type: integer `1`, expected a string"},
      {R"([5])", "invalid type: integer `5`, expected struct TuyaCommand"},
  };
  for (const auto& c : command_cases) {
    auto r = json::from_value<std::vector<TuyaCommand>>(v(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_THAT(r, HasError(StartsWith(c.error))) << c.text;
  }
}

TEST(TuyaRecords, ACommandValueNestedBeyondTheReadersLimitIsRefused) {
  // Built by moving, never copying: copying a value 5000 levels deep recurses that deep.
  auto wrap = [](json::Value inner) {
    json::Value a = json::Value::array();
    a.push_back(std::move(inner));
    return a;
  };
  // Builds the array form of a command, ["c", x], where x is the number 1 inside depth arrays.
  auto command = [&](int depth) {
    json::Value x = 1;
    for (int i = 0; i < depth; ++i) x = wrap(std::move(x));
    json::Value c = json::Value::array({"c"});
    c.push_back(std::move(x));
    return c;
  };
  // 127 arrays plus the command's own make 128 nested levels, which still pass.
  EXPECT_TRUE(json::from_value<TuyaCommand>(command(127)));
  // At 5000 levels the reader must return an error instead of recursing through the value. The
  // outer wrap makes a list with this one command.
  EXPECT_EQ(json::from_value<std::vector<TuyaCommand>>(wrap(command(5000))).error().text(), "recursion limit exceeded");
}

TEST(TuyaRecords, AutoRefreshConfigNeedsAllFiveFields) {
  // Reading checks types and ranges only: an interval of 0, and a minimum of 9 above a recommended
  // 1, are both accepted. 4294967295 is the largest value the 32-bit rate limit can hold.
  auto ok = json::from_value<AutoRefreshConfig>(v(
      R"({"enabled":true,"interval_seconds":0,"min_interval_seconds":9,"recommended_interval_seconds":1,"rate_limit_per_second":4294967295,"foo":1})"));
  ASSERT_THAT(ok, IsOk());
  EXPECT_EQ(ok->interval_seconds, 0u);
  EXPECT_EQ(ok->rate_limit_per_second, 4294967295u);
  // The array order is enabled, interval, minimum, recommended, rate limit, so the 4 lands in the
  // last field.
  EXPECT_EQ(json::from_value<AutoRefreshConfig>(v("[false,1,2,3,4]"))->rate_limit_per_second, 4u);
  // A whole number out of range is an "invalid value", as with -1 for u64 or 4294967296 for u32,
  // while 1.5 is an "invalid type". Null does not count as false.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"enabled":true,"interval_seconds":1,"min_interval_seconds":1,"recommended_interval_seconds":1})",
       "missing field `rate_limit_per_second`"},
      {"[false,1,2,3]", "invalid length 4, expected struct AutoRefreshConfig with 5 elements"},
      {"[false,1,2,3,4,5]", "invalid length 6, expected fewer elements in array"},
      {"[false,-1,2,3,4]", "invalid value: integer `-1`, expected u64"},
      {"[false,1.5,2,3,4]", "invalid type: floating point `1.5`, expected u64"},
      {"[false,1,2,3,4294967296]", "invalid value: integer `4294967296`, expected u32"},
      {"[null,1,2,3,4]", "invalid type: null, expected a boolean"},
      {"7", "invalid type: integer `7`, expected struct AutoRefreshConfig"},
  };
  for (const auto& [text, error] : bad) {
    auto r = json::from_value<AutoRefreshConfig>(v(text));
    ASSERT_FALSE(r) << text;
    // The whole message is compared here, not only its start.
    EXPECT_EQ(r.error().text(), error) << text;
  }
}

TEST(TuyaRecords, StartUpValuesAndTheirJsonForms) {
  // Comparing whole texts pins the key order as well as the default values, and shows that unset
  // optional fields are written as null instead of being left out.
  EXPECT_EQ(json::to_text(AutoRefreshConfig{}),
            R"({"enabled":false,"interval_seconds":30,"min_interval_seconds":1,"recommended_interval_seconds":2,"rate_limit_per_second":50})");
  EXPECT_EQ(json::to_text(AutoRefreshStatus{}),
            R"({"is_active":false,"last_refresh":null,"next_refresh":null,"total_refreshes":0,)"
            R"("rate_limit_info":{"online_devices":0,"min_interval_seconds":1,"recommended_interval_seconds":2,)"
            R"("rate_limit_per_second":50,"current_interval_seconds":30,"is_valid":true,"warning_message":null}})");
  // The value is set, but to NaN, which JSON cannot express; the writer must turn it into null.
  TuyaDevice d{.id = "d1", .name = "Lamp", .device_type = TuyaDeviceType::Light, .status = TuyaDeviceStatus::Online,
               .state = true, .value = std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(json::to_text(d),
            R"({"id":"d1","name":"Lamp","device_type":"Light","status":"Online","state":true,"value":null,)"
            R"("room":null,"ip":null,"mac":null,"version":null})");
  d.value = 500;
  d.room = "r";
  // The field is a double, so the whole number 500 is written as 500.0.
  EXPECT_NE(json::to_text(d).find(R"("value":500.0,"room":"r")"), std::string::npos) << json::to_text(d);
  EXPECT_EQ(json::to_text(TuyaHomeOverview{}), R"({"home_id":"default","name":"My Smart Home","devices":[]})");
  EXPECT_EQ(json::to_text(TuyaTokenResponse{"a", "r", "u", 7200}),
            R"({"access_token":"a","refresh_token":"r","uid":"u","expire_time":7200})");
  // A null result still gives a full record: the id and time come from the arguments, the status
  // is Online and the state is off.
  EXPECT_EQ(json::to_text(read_device_properties(json::Value(), "x", 12)),
            R"({"device_id":"x","status":"Online","state":false,"value":null,"last_update":12})");
}

// Covers three independent choices: the device type from the category, the name from customName,
// then name, then a fixed text, and the status from isOnline. An element without a usable id and
// category yields no device.
TEST(TuyaRecords, CloudDevicesAreMappedByTheirCategory) {
  struct Case {
    const char* element;
    std::optional<TuyaDeviceType> type;  // none: skipped
    const char* name = "";
    TuyaDeviceStatus status = TuyaDeviceStatus::Offline;
  };
  // Matching is strict. "DJ" is not "dj" and falls to Other, a customName of 5 is passed over for
  // name, and isOnline given as the string "true" leaves the device Offline. A numeric id, a
  // missing category or an array in place of an object is skipped.
  const Case cases[] = {
      {R"({"id":"1","category":"dj","customName":"C","name":"N","isOnline":true})", TuyaDeviceType::Light, "C",
       TuyaDeviceStatus::Online},
      {R"({"id":"1","category":"DJ","name":"N"})", TuyaDeviceType::Other, "N"},
      {R"({"id":"1","category":"fwl"})", TuyaDeviceType::Light, "Unknown Device"},
      {R"({"id":"1","category":"wsdcg","isOnline":"true"})", TuyaDeviceType::Sensor, "Unknown Device"},
      {R"({"id":"1","category":"hjjcy","customName":5,"name":"N"})", TuyaDeviceType::Sensor, "N"},
      {R"({"id":"1","category":"kg"})", TuyaDeviceType::Switch, "Unknown Device"},
      {R"({"id":"1","category":"fs"})", TuyaDeviceType::Fan, "Unknown Device"},
      {R"({"id":"1","category":"cl"})", TuyaDeviceType::Curtain, "Unknown Device"},
      {R"({"id":"1","category":"wk"})", TuyaDeviceType::Thermostat, "Unknown Device"},
      {R"({"id":"1","category":"ms"})", TuyaDeviceType::Lock, "Unknown Device"},
      {R"({"id":"1","category":"sp"})", TuyaDeviceType::Camera, "Unknown Device"},
      {R"({"id":1,"category":"dj"})", std::nullopt},
      {R"({"id":"1"})", std::nullopt},
      {R"(["id","dj"])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto d = map_cloud_device(v(c.element));
    // Must be an ASSERT, since the lines below dereference both optionals.
    ASSERT_EQ(d.has_value(), c.type.has_value()) << c.element;
    if (!d) continue;
    EXPECT_EQ(d->device_type, *c.type) << c.element;
    EXPECT_EQ(d->name, c.name) << c.element;
    EXPECT_EQ(d->status, c.status) << c.element;
    // The device list sets neither state nor value, even for an online device; those are read from
    // the properties.
    EXPECT_FALSE(d->state);
    EXPECT_FALSE(d->value);
  }
  // The room is taken from the key room_id; the other three optional fields keep their names.
  auto full = map_cloud_device(v(R"({"id":"1","category":"cz","room_id":"r","ip":"1.2.3.4","mac":"m","version":"v"})"));
  EXPECT_EQ(full->room, "r");
  EXPECT_EQ(full->ip, "1.2.3.4");
  EXPECT_EQ(full->mac, "m");
  EXPECT_EQ(full->version, "v");
}

// For each code the last element decides, even when its value has the wrong type; an earlier good
// value is not kept.
TEST(TuyaRecords, PropertiesTakeTheLastSwitchAndBrightnessElements) {
  struct Case {
    const char* result;
    bool state;
    std::optional<double> value;
  };
  // Brightness 5 followed by "x" gives no value, and a switch true followed by 1 gives off.
  // Elements that are not objects, or whose code is not a string, are passed over, so 2.5 survives
  // the two odd entries after it. A missing or non-array properties member gives the defaults.
  const Case cases[] = {
      {R"({"properties":[{"code":"bright_value","value":500},{"code":"switch_led","value":true}]})", true, 500.0},
      {R"({"properties":[{"code":"bright_value","value":"500"}]})", false, std::nullopt},
      {R"({"properties":[{"code":"bright_value","value":5},{"code":"bright_value","value":"x"}]})", false,
       std::nullopt},
      {R"({"properties":[{"code":"switch_led","value":true},{"code":"switch_led","value":false}]})", false,
       std::nullopt},
      {R"({"properties":[{"code":"switch_led","value":true},{"code":"switch_led","value":1}]})", false, std::nullopt},
      {R"({"properties":[{"code":"bright_value","value":2.5},{"code":7,"value":1},3]})", false, 2.5},
      {R"({"properties":{}})", false, std::nullopt},
      {R"({})", false, std::nullopt},
      {R"([1])", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = read_device_properties(v(c.result), "dev", 7);
    EXPECT_EQ(p.state, c.state) << c.result;
    EXPECT_EQ(p.value, c.value) << c.result;
    // Holds for each case, including results with nothing readable in them: the status does not
    // depend on the content.
    EXPECT_EQ(p.status, TuyaDeviceStatus::Online);
    EXPECT_EQ(p.last_update, 7u);
  }
}

TEST(TuyaRecords, CommandBodyHoldsTheSortedInnerObjectAsText) {
  // No commands still give an object, written as the text "{}".
  EXPECT_EQ(command_body({}), R"({"properties":"{}"})");
  // The codes come out sorted, and the later of two commands with the same code wins, so
  // switch_led ends as false.
  EXPECT_EQ(command_body({{"switch_led", true}, {"bright_value", 500}, {"switch_led", false}}),
            R"({"properties":"{\"bright_value\":500,\"switch_led\":false}"})");
  // The inner object is serialised and then quoted again as a string, so quotes are escaped twice:
  // a"b becomes a\"b inside and a\\\"b in the body.
  EXPECT_EQ(command_body({{"colour", json::Value{{"h", 1}, {"s", "a\"b"}}}}),
            R"({"properties":"{\"colour\":{\"h\":1,\"s\":\"a\\\"b\"}}"})");
  // The device id must remain one path segment, so a slash, question mark, hash or space in it is
  // percent-encoded and cannot change the route.
  EXPECT_EQ(properties_path("a/b?c#d e"), "/v2.0/cloud/thing/a%2Fb%3Fc%23d%20e/shadow/properties");
  EXPECT_EQ(issue_path("dev1"), "/v2.0/cloud/thing/dev1/shadow/properties/issue");
}

TEST(TuyaRecords, RateLimitAdvice) {
  struct Case {
    std::uint32_t n;
    std::uint64_t c, min;
    bool valid;
  };
  // The expected minimum is the device count divided by 50, rounded up, plus one: 50 gives 2, 51
  // gives 3, 101 gives 4. An interval is valid from that minimum on. The largest count checks that
  // the rounding does not overflow 32 bits.
  const Case cases[] = {{0, 0, 1, false}, {0, 1, 1, true},   {1, 2, 2, true},    {50, 2, 2, true},
                        {51, 2, 3, false}, {100, 3, 3, true}, {101, 3, 4, false}, {120, 2, 4, false},
                        {4294967295u, 0, 85899347, false}};
  for (const auto& c : cases) {
    auto info = rate_limit_advice(c.n, c.c);
    EXPECT_EQ(info.min_interval_seconds, c.min) << c.n;
    EXPECT_EQ(info.recommended_interval_seconds, 2 * c.min) << c.n;
    EXPECT_EQ(info.is_valid, c.valid) << c.n;
    // A warning is present exactly when the interval is too low.
    EXPECT_EQ(info.warning_message.has_value(), !c.valid) << c.n;
    EXPECT_EQ(info.rate_limit_per_second, 50u);
    EXPECT_EQ(info.current_interval_seconds, c.c);
  }
  // For 120 devices, 2.4 rounds up to 3, and one more gives the 4 seconds named in the text.
  EXPECT_EQ(rate_limit_advice(120, 2).warning_message,
            "Intervall zu niedrig! Minimum: 4 Sekunden\nProperties API: 50 calls/s\nDevices API: 50 calls/s\n"
            "Model API: 10 calls/s\nControl API: 4 calls/s");
  EXPECT_EQ(add_interval(100, 45), 145);
  // The sum stops at the largest signed value; wrapping would put the next refresh in the past.
  EXPECT_EQ(add_interval(100, std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
