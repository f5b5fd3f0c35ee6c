#include "platform/shell/answer_frame.h"

#include <gtest/gtest.h>

#include "support/json/json.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::shell::bridge;

namespace {

TEST(AnswerFrame, TheHeadTellsTheAnswersSizeBeforeTheAnswer) {
  for (std::size_t size : {std::size_t(0), std::size_t(7), std::size_t(1) << 40}) {
    const std::string head = answer_head(size);
    // Read whole, or with the answer already behind it.
    for (const std::string& bytes : {head, head + "{\"a\":1}}\n"}) {
      auto h = read_answer_head(bytes);
      EXPECT_EQ(h.kind, AnswerHead::answer) << bytes;
      EXPECT_EQ(h.length, head.size()) << bytes;
      EXPECT_EQ(h.size, size) << bytes;
    }
    // Any start of it asks for more.
    for (std::size_t n = 0; n < head.size(); ++n)
      EXPECT_EQ(read_answer_head(head.substr(0, n)).kind, AnswerHead::incomplete) << head.substr(0, n);
  }
  // The frame as a reader of JSON lines sees it: the answer is its value.
  const std::string answer = R"({"a":[1,"é\n"],"b":null})";
  auto frame = json::parse(answer_head(answer.size()) + answer + std::string(kAnswerTail));
  ASSERT_THAT(frame, IsOk());
  EXPECT_EQ((*frame)["value"], *json::parse(answer));
  EXPECT_EQ((*frame)["size"], answer.size());
}

TEST(AnswerFrame, OtherFramesAreNoAnswerHead) {
  for (std::string_view frame : {R"({"ok":false,"error":"no"})", R"({"ok":true})", R"({"ok":true,"value":"x"})",
                                 R"({"ok":true,"size":"7","value":1})", R"({"ok":true,"size":,"value":1})",
                                 R"({"ok":true,"size":07,"value":1})", R"({"ok":true,"size":7 ,"value":1})",
                                 R"({"ok":true,"size":7,"valve":1})", R"({"ok": true,"size":7,"value":1})",
                                 R"({"ok":true,"size":1234567890123456789,"value":1})", "[1]", "\n", "x"})
    EXPECT_EQ(read_answer_head(frame).kind, AnswerHead::other) << frame;
}

TEST(AnswerFrame, AFaultIsAnythingButOneJsonValueOnOneLine) {
  for (std::string_view good : {"null", "{}", R"({"a":[1,2.5,"x\n\u00e9"]})", "\"é 😀\"", " [1] ", "0"})
    EXPECT_EQ(answer_fault(good), std::nullopt) << good;
  struct Case {
    std::string_view answer, fault;
  };
  for (const Case& c : std::vector<Case>{{"", "not one JSON value: it is empty"},
                                         {"{\"a\":1}\n", "a line break at byte 7"},
                                         {"[1,\r2]", "a line break at byte 3"},
                                         {"{} {}", "not one JSON value: "},
                                         {"[1,", "not one JSON value: "},
                                         {"got x", "not one JSON value: "},
                                         {"\"a\" tail", "not one JSON value: "}}) {
    auto fault = answer_fault(c.answer);
    ASSERT_TRUE(fault) << c.answer;
    EXPECT_TRUE(fault->starts_with(c.fault)) << c.answer << ": " << *fault;
  }
}

}  // namespace
