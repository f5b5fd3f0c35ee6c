#include "platform/shell/answer_frame.h"

#include <gtest/gtest.h>

#include "support/json/json.h"

using namespace halvo;
using halvo::shell::bridge::answer_in_place;

namespace {

// The answer text of a frame as the JSON layer reads it; none when the frame
// is no successful answer or no JSON at all.
std::optional<std::string> through_json(const std::string& frame) {
  auto v = json::parse(frame);
  if (!v || !v->is_object()) return std::nullopt;
  auto ok = v->find("ok");
  auto value = v->find("value");
  if (ok == v->end() || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
  if (value == v->end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Both roads on one frame: where the short road answers, it answers what the
// JSON layer does; where it declines, it has left the frame as it was.
void both_roads(const std::string& frame, bool short_road_expected) {
  std::string bytes = frame;
  auto fast = answer_in_place(bytes.data(), bytes.size());
  auto slow = through_json(frame);
  EXPECT_EQ(fast.has_value(), short_road_expected) << frame;
  if (fast) {
    ASSERT_TRUE(slow) << frame;
    EXPECT_EQ(std::string(*fast), *slow) << frame;
  } else {
    EXPECT_EQ(bytes, frame) << "declined, but the frame was changed";
  }
}

std::string framed(const std::string& answer) {
  return json::write(nlohmann::json{{"ok", true}, {"value", answer}});
}

}  // namespace

TEST(AnswerFrame, AnswersWrittenByTheServerTakeTheShortRoadUnchanged) {
  const std::vector<std::string> answers{
      "",
      "null",
      R"({"success":true,"data":[1,2.5,"x"],"error":null})",
      "quotes \" and backslashes \\ and a slash /",
      "controls \b\f\n\r\t and \x01\x1f",
      std::string("a NUL \0 inside", 14),
      "UTF-8: é ß € 😀 中文",
      R"({"path":"C:\\dir\\file.ts","text":"line\nnext \"quoted\""})",
      std::string(300'000, 'x') + "\"" + std::string(300'000, '\\'),
  };
  for (const auto& a : answers) {
    std::string frame = framed(a);
    auto fast = answer_in_place(frame.data(), frame.size());
    ASSERT_TRUE(fast) << a.substr(0, 40);
    EXPECT_EQ(std::string(*fast), a) << a.substr(0, 40);
  }
}

TEST(AnswerFrame, OtherFramesAreLeftToTheJsonLayer) {
  struct Case {
    std::string frame;
    bool short_road;
  };
  const std::vector<Case> cases{
      {R"({"ok":true,"value":"plain"})", true},
      {R"({"ok":true,"value":"\"\\\/\b\f\n\r\t"})", true},
      {R"({"ok":true,"value":"\u00e9\u20AC\u0000\u001f\uFFFF"})", true},
      {"{\"ok\":true,\"value\":\"caf\xc3\xa9\"}", true},
      {R"({"ok":true,"value":""})", true},
      // surrogate escapes, valid or not: the JSON layer's own reading
      {R"({"ok":true,"value":"\uD83D\uDE00"})", false},
      {R"({"ok":true,"value":"\uD800"})", false},
      {R"({"ok":true,"value":"\uDC00x"})", false},
      // broken escapes and strings
      {R"({"ok":true,"value":"\x"})", false},
      {R"({"ok":true,"value":"\u12"})", false},
      {R"({"ok":true,"value":"\u12G4"})", false},
      {R"({"ok":true,"value":"abc\"})", false},
      {R"({"ok":true,"value":"\"})", false},
      {"{\"ok\":true,\"value\":\"tab\there\"}", false},
      {"{\"ok\":true,\"value\":\"bad \xff byte\"}", false},
      {"{\"ok\":true,\"value\":\"cut \xc3\"}", false},
      {"{\"ok\":true,\"value\":\"\xed\xa0\x80\"}", false},
      // another form of frame
      {R"({"ok":true,"value":"a","x":"b"})", false},
      {R"({"ok":true,"value":"a"} )", false},
      {R"({"ok": true,"value":"a"})", false},
      {R"({"value":"a","ok":true})", false},
      {R"({"ok":false,"error":"no"})", false},
      {R"({"ok":true,"value":1})", false},
      {R"({"ok":true,"value":")", false},
      {R"({"ok":true})", false},
      {"", false},
  };
  for (const auto& c : cases) both_roads(c.frame, c.short_road);
  // The same after plain runs of every length around sixteen bytes, and
  // escapes packed closely: what is found a block at a time and what byte by byte.
  for (std::size_t run = 0; run < 40; ++run) {
    std::string plain(run, 'p');
    for (std::string tail : {"", "\\n", "\\\"", "\\u00e9", "\xc3\xa9", "\x01", "\"", "\\x", "\xff", "\\q"}) {
      const bool good = tail == "" || tail == "\\n" || tail == "\\\"" || tail == "\\u00e9" || tail == "\xc3\xa9";
      std::string body = plain + tail + plain + "\\t\\t\\t" + std::string(run, 'q');
      both_roads("{\"ok\":true,\"value\":\"" + body + "\"}", good);
    }
  }
}
