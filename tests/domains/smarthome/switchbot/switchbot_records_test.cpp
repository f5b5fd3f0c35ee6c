// Reading the SwitchBot answers and writing the two records the front end gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domains/smarthome/switchbot/command/switchbot_records.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::switchbot;

namespace {

using ::testing::StartsWith;

// The member x is not part of the record, and its value is an array, so reading has to skip a
// whole nested value and not just a word.
constexpr const char* kDevice = R"({"deviceId":"a","deviceName":"n","deviceType":"Hub","hubDeviceId":"h","x":[1]})";

// Reads both lists into the same record type and writes an entry back, with checks on an empty
// record and on an answer with empty lists.
TEST(SwitchBotRecords, DeviceListsReadIntoOneRecordKind) {
  // The answer ends in a space, a newline and a tab. White space after the value is allowed, while
  // other characters there are an error, as UnreadableAnswers shows.
  auto r = json::from_text<SwitchBotDevicesResponse>(
      std::string(R"({"statusCode":100,"message":"success","body":{"deviceList":[)") + kDevice + "," + kDevice +
      R"(],"infraredRemoteList":[{"deviceId":"ir","deviceName":"TV","deviceType":"TV","hubDeviceId":"h"}]}} )" "\n\t");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->status_code, 100);
  EXPECT_EQ(r->message, "success");
  // The same device is listed twice and stays twice: entries are not merged by id.
  EXPECT_EQ(r->body.device_list.size(), 2u);
  ASSERT_EQ(r->body.infrared_remote_list.size(), 1u);
  EXPECT_EQ(json::to_text(r->body.infrared_remote_list[0]),
            R"({"deviceId":"ir","deviceName":"TV","deviceType":"TV","hubDeviceId":"h"})");
  // A record without values still writes its four keys, with empty texts and not null.
  EXPECT_EQ(json::to_text(SwitchBotDevice{}), R"({"deviceId":"","deviceName":"","deviceType":"","hubDeviceId":""})");
  // A null message reads like an absent one, and the status code may be negative.
  auto empty = json::from_text<SwitchBotDevicesResponse>(
      R"({"statusCode":-1,"message":null,"body":{"deviceList":[],"infraredRemoteList":[]}})");
  ASSERT_THAT(empty, IsOk());
  EXPECT_EQ(empty->status_code, -1);
  EXPECT_FALSE(empty->message);
}

// A remote's type comes from deviceType if that holds a text and from remoteType otherwise. With
// neither, the error names deviceType, just as for a device.
TEST(SwitchBotRecords, ARemoteTakesItsRemoteTypeAsItsType) {
  // In order: deviceType absent, deviceType null, both given so that Others wins over TV, and an
  // entry written as an array, whose four values are taken by position: id, name, type, hub.
  const std::pair<const char*, const char*> remotes[] = {
      {R"({"deviceId":"ir","deviceName":"TV","remoteType":"TV","hubDeviceId":"h"})", "TV"},
      {R"({"deviceId":"ir","deviceName":"TV","deviceType":null,"remoteType":"DIY Fan","hubDeviceId":"h"})", "DIY Fan"},
      {R"({"deviceId":"ir","deviceName":"TV","deviceType":"Others","remoteType":"TV","hubDeviceId":"h"})", "Others"},
      {R"(["ir","TV","Light","h"])", "Light"},
  };
  for (const auto& [entry, type] : remotes) {
    auto r = json::from_text<SwitchBotDevicesResponse>(
        std::string(R"({"statusCode":100,"body":{"deviceList":[],"infraredRemoteList":[)") + entry + "]}}");
    ASSERT_THAT(r, IsOk()) << entry;
    ASSERT_EQ(r->body.infrared_remote_list.size(), 1u);
    // remoteType itself is not written; its value appears under deviceType.
    EXPECT_EQ(json::to_text(r->body.infrared_remote_list[0]),
              std::string(R"({"deviceId":"ir","deviceName":"TV","deviceType":")") + type + R"(","hubDeviceId":"h"})");
  }
  // Neither: the missing-field error at the same place as a device's.
  const std::string neither = R"({"deviceId":"a","deviceName":"n","hubDeviceId":"h"})";
  // The two answers hold the same broken entry and differ in which list comes last. The text
  // before the entry is 64 characters long in both, so the error positions can be compared
  // directly.
  auto remote = json::from_text<SwitchBotDevicesResponse>(
      R"({"statusCode":100,"body":{"deviceList":[],"infraredRemoteList":[)" + neither + "]}}");
  auto device = json::from_text<SwitchBotDevicesResponse>(
      R"({"statusCode":100,"body":{"infraredRemoteList":[],"deviceList":[)" + neither + "]}}");
  ASSERT_FALSE(remote);
  ASSERT_FALSE(device);
  EXPECT_EQ(remote.error().text(), device.error().text());
  // The entry is 51 characters long, and 64 + 51 = 115: the position is its closing brace, where
  // the search for a type ends.
  EXPECT_EQ(remote.error().text(), "missing field `deviceType` at line 1 column 115");
  // Reads the body from an already parsed value. There is no text position left to report, so the
  // message stops after the field name. The first remote is complete, so the error comes from the
  // second.
  auto value_road = json::from_value<SwitchBotDevicesBody>(json::parse(
      R"({"deviceList":[],"infraredRemoteList":[{"deviceId":"a","deviceName":"n","remoteType":"TV","hubDeviceId":"h"},)" +
      neither + "]}").value());
  ASSERT_FALSE(value_road);
  EXPECT_EQ(value_road.error().text(), "missing field `deviceType`");
}

// Values the service leaves out are written as null, so a reader of the record finds the same
// seven keys for each kind of device.
TEST(SwitchBotRecords, StatusIsWrittenWithEveryKey) {
  auto r = json::from_text<SwitchBotDeviceStatusResponse>(
      R"({"statusCode":100,"body":{"deviceId":"d","deviceType":"Meter","hubDeviceId":"h","temperature":21,"humidity":40}})");
  ASSERT_THAT(r, IsOk());
  // Temperature is a floating-point member, so 21 is written as 21.0; humidity is an integer and
  // stays 40.
  EXPECT_EQ(json::to_text(r->body),
            R"({"deviceId":"d","deviceType":"Meter","hubDeviceId":"h","battery":null,"version":null,"temperature":21.0,"humidity":40})");
  auto bare = json::from_text<SwitchBotDeviceStatusResponse>(
      R"({"statusCode":100,"body":{"deviceId":"d","deviceType":"T","hubDeviceId":"h"}})");
  ASSERT_THAT(bare, halvo::test::IsOk());
  EXPECT_EQ(json::to_text(bare->body),
            R"({"deviceId":"d","deviceType":"T","hubDeviceId":"h","battery":null,"version":null,"temperature":null,"humidity":null})");
  auto negative = json::from_text<SwitchBotDeviceStatusResponse>(
      R"({"statusCode":100,"body":{"deviceId":"d","deviceType":"T","hubDeviceId":"h","battery":90,"version":"V1","temperature":-3.25}})");
  ASSERT_THAT(negative, halvo::test::IsOk());
  // -3.25 has an exact binary form, so comparing with plain equality is sound.
  EXPECT_EQ(negative->body.temperature, -3.25);
  EXPECT_EQ(negative->body.battery, 90);
}

// The hub and the firmware version in the forms the service gives them.
TEST(SwitchBotRecords, StatusHubAndVersionInEveryGivenForm) {
  // One set of status members with the record text or the error it must lead to.
  struct Case {
    const char* members;  // after deviceId and deviceType
    const char* written;  // hubDeviceId and version as written, or the error
    bool text_only = false;  // a parsed value holds each key once
  };
  // A missing or null hub becomes empty text, but a missing or null version stays null. A whole
  // number is taken as the version's text, up to 18446744073709551615, the largest unsigned 64-bit
  // value. 12.0 is refused because it is written as a floating-point number, even though its value
  // is whole.
  const Case cases[] = {
      {R"("hubDeviceId":"h","version":"V6.3")", R"("hubDeviceId":"h","battery":null,"version":"V6.3")"},
      {R"("version":"V6.3")", R"("hubDeviceId":"","battery":null,"version":"V6.3")"},
      {R"("hubDeviceId":null,"version":null)", R"("hubDeviceId":"","battery":null,"version":null)"},
      {R"("hubDeviceId":"","version":12)", R"("hubDeviceId":"","battery":null,"version":"12")"},
      {R"("version":0)", R"("hubDeviceId":"","battery":null,"version":"0")"},
      {R"("version":-3)", R"("hubDeviceId":"","battery":null,"version":"-3")"},
      {R"("version":18446744073709551615)", R"("hubDeviceId":"","battery":null,"version":"18446744073709551615")"},
      {R"("version":1.5)", "invalid type: floating point `1.5`, expected a string"},
      {R"("version":12.0)", "invalid type: floating point `12.0`, expected a string"},
      {R"("version":true)", "invalid type: boolean `true`, expected a string"},
      {R"("hubDeviceId":5)", "invalid type: integer `5`, expected a string"},
      {R"("hubDeviceId":["h"])", "invalid type: sequence, expected a string"},
      {R"("hubDeviceId":"h","hubDeviceId":"h")", "duplicate field `hubDeviceId`", true},
  };
  for (const auto& c : cases) {
    const std::string body = std::string(R"({"deviceId":"d","deviceType":"T",)") + c.members + "}";
    // Runs the case through both ways in, directly from text and from a parsed value, since the
    // two must accept and refuse the same forms.
    for (const bool text_road : {true, false}) {
      // A repeated key can be noticed only while the text is read; in a parsed value it is already
      // a single key.
      if (!text_road && c.text_only) continue;
      // Adds the body and the way it was read to each failure below, which the assertions
      // themselves do not name.
      SCOPED_TRACE(body + (text_road ? " (text)" : " (value)"));
      Result<SwitchBotDeviceStatus> r;
      if (text_road) {
        r = json::from_text<SwitchBotDeviceStatus>(body);
      } else {
        auto v = json::parse(body);
        // The text has to parse on its own, so that a refusal below comes from reading the record.
        ASSERT_THAT(v, halvo::test::IsOk());
        r = json::from_value<SwitchBotDeviceStatus>(*v);
      }
      // Expected record text begins with the quote of its first key, while none of the error texts
      // begins with one, so this tells the two kinds of case apart.
      if (std::string_view(c.written).starts_with("\"")) {
        ASSERT_THAT(r, IsOk());
        // The expected part sits between deviceType and temperature, so the comparison also fixes
        // the order of the keys.
        EXPECT_EQ(json::to_text(*r), std::string(R"({"deviceId":"d","deviceType":"T",)") + c.written +
                                         R"(,"temperature":null,"humidity":null})");
      } else {
        ASSERT_FALSE(r);
        // Reading from text adds a line and column after the message and reading from a value does
        // not, so only the beginning is compared.
        EXPECT_THAT(r, HasError(StartsWith(c.written)));
      }
    }
  }
}

// Collects answers that must be refused, first device lists and then statuses, with the beginning
// of the message for each.
TEST(SwitchBotRecords, UnreadableAnswers) {
  // 2147483648 is one more than the largest 32-bit signed integer, and 100.0 is refused for its
  // form although its value would fit. A struct may also come as an array, but then it needs one
  // element for each field, so [100,null] is one short of three.
  const std::pair<const char*, const char*> lists[] = {
      {R"({"statusCode":100,"body":{"deviceList":[],"infraredRemoteList":[{"deviceId":"a","deviceName":"n","hubDeviceId":"h"}]}})",
       "missing field `deviceType`"},
      {R"({"statusCode":100,"body":{}})", "missing field `deviceList`"},
      {R"({"statusCode":100,"message":5,"body":{"deviceList":[],"infraredRemoteList":[]}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"statusCode":2147483648,"body":{"deviceList":[],"infraredRemoteList":[]}})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"statusCode":100.0,"body":{"deviceList":[],"infraredRemoteList":[]}})",
       "invalid type: floating point `100.0`, expected i32"},
      {R"({"statusCode":100,"body":{"deviceList":[],"infraredRemoteList":[]}} {})", "trailing characters"},
      {R"({"statusCode":100,"body":{"deviceList":[],"infraredRemoteList":[]}}x)", "trailing characters"},
      {R"([100,null])", "invalid length 2, expected struct SwitchBotDevicesResponse with 3 elements"},
      {R"({"statusCode":100,"body":[[]]})", "invalid length 1, expected struct SwitchBotDevicesBody with 2 elements"},
      {R"({"statusCode":100,"body":{"deviceList":[["a","b","c"]],"infraredRemoteList":[]}})",
       "invalid length 3, expected struct SwitchBotDevice with 4 elements"},
      {R"("x")", "invalid type: string \"x\", expected struct SwitchBotDevicesResponse"},
  };
  for (const auto& [text, error] : lists) {
    auto r = json::from_text<SwitchBotDevicesResponse>(text);
    ASSERT_FALSE(r) << text;
    // The position that follows the message is left out of the comparison; the input is printed to
    // identify the row.
    EXPECT_THAT(r, HasError(StartsWith(error))) << text;
  }
  // Humidity and battery take integers only, so 40.5 is an error and is not rounded. A null
  // deviceType is refused, whereas a null hubDeviceId reads as empty text.
  const std::pair<const char*, const char*> statuses[] = {
      {R"({"statusCode":100,"body":{"deviceId":"d","deviceType":"T","hubDeviceId":"h","humidity":40.5}})",
       "invalid type: floating point `40.5`, expected i32"},
      {R"({"statusCode":100,"body":{"deviceId":"d","deviceType":"T","hubDeviceId":"h","battery":45.5}})",
       "invalid type: floating point `45.5`, expected i32"},
      {R"({"statusCode":100,"body":{"deviceId":"d","deviceType":"T","hubDeviceId":"h","battery":1,"battery":1}})",
       "duplicate field `battery`"},
      {R"({"statusCode":100,"body":{"deviceId":"d","deviceType":null,"hubDeviceId":"h"}})",
       "invalid type: null, expected a string"},
      {R"({"statusCode":100,"body":["d","T","h"]})", "invalid length 3, expected struct SwitchBotDeviceStatus with 7 elements"},
      {R"([100])", "invalid length 1, expected struct SwitchBotDeviceStatusResponse with 3 elements"},
  };
  for (const auto& [text, error] : statuses) {
    // The envelope is read as a whole, so an error inside body fails the entire answer and leaves
    // no partly filled record.
    auto r = json::from_text<SwitchBotDeviceStatusResponse>(text);
    ASSERT_FALSE(r) << text;
    EXPECT_THAT(r, HasError(StartsWith(error))) << text;
  }
}

}  // namespace
