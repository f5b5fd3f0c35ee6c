#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/shell/bridge_frame.h"
#include "platform/shell/bridge_io.h"
#include "testkit/result_matchers.h"
#include "testkit/sanitizer.h"

using namespace halvo;
using namespace halvo::shell::bridge;

namespace {

std::string deep_payload(std::size_t depth) {
  return R"({"op":"invoke","command":"x","payload":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(FrameReader, CutsFramesWhateverPiecesTheyArriveIn) {
  FrameReader r;
  EXPECT_FALSE(r.next());
  r.feed("{\"a\"");
  EXPECT_FALSE(r.next());
  r.feed(":1}\n{}\n\n{\"b\"");
  EXPECT_EQ(r.next().value().value(), "{\"a\":1}");
  EXPECT_EQ(r.next().value().value(), "{}");
  EXPECT_EQ(r.next().value().value(), "");
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.pending(), 4u);
  r.feed(":2}\n");
  EXPECT_EQ(r.next().value().value(), "{\"b\":2}");
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.pending(), 0u);

  // A large frame in many small pieces arrives whole.
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 1000) r.feed(std::string_view(big).substr(i, 1000));
  EXPECT_FALSE(r.next());
  r.feed("\n");
  EXPECT_EQ(r.next().value().value(), big);
  // The reader goes on after handing such a frame over whole.
  EXPECT_EQ(r.pending(), 0u);
  EXPECT_FALSE(r.next());
  r.feed("{}\n{\"c\"");
  EXPECT_EQ(r.next().value().value(), "{}");
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.pending(), 4u);
  // Beyond the room a long frame gets at once, in socket-sized pieces, the
  // next frame beginning in the same piece.
  std::string longer;
  for (int i = 0; longer.size() < (5u << 20); ++i) longer += std::to_string(i) + ",";
  std::string stream = "\"}\n" + longer + "\n{\"d\":1}\n";
  for (std::size_t i = 0; i < stream.size(); i += 65536) r.feed(std::string_view(stream).substr(i, 65536));
  EXPECT_EQ(r.next().value().value(), "{\"c\"\"}");
  EXPECT_EQ(r.next().value().value(), longer);
  EXPECT_EQ(r.next().value().value(), "{\"d\":1}");
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.pending(), 0u);
}

TEST(FrameReader, RefusesAFrameBeyondTheLimitAndStaysFailed) {
  const std::string too_long = "frame too long: more than 8 bytes without a line break";
  for (std::string input : {"123456789", "123456789\n", "12345678\n123456789"}) {
    FrameReader r(8);
    r.feed(input);
    if (input.starts_with("12345678\n")) {
      EXPECT_EQ(r.next().value().value(), "12345678");
    }
    auto f = r.next();
    ASSERT_TRUE(f) << input;
    ASSERT_FALSE(*f) << input;
    EXPECT_EQ(f->error().text(), too_long);
    r.feed("{}\n");
    EXPECT_EQ(r.next().value().error().text(), too_long) << "no resynchronising inside a frame";
  }
}

TEST(BridgeRequest, WrongTypesAndBadFramesAreErrorTexts) {
  struct Case {
    std::string frame, error;
  };
  const std::vector<Case> cases{
      {R"({"op":1})", "malformed request: `op`: invalid type: integer `1`, expected a string"},
      {R"({"op":"window","label":1})", "malformed request: `label`: invalid type: integer `1`, expected a string"},
      {R"({"op":"second_start","args":["halvo"],"cwd":1})",
       "malformed request: `cwd`: invalid type: integer `1`, expected a string"},
      {R"({"op":"second_start","args":"halvo"})",
       "malformed request: `args`: invalid type: string \"halvo\", expected a sequence"},
      {R"({"op":"second_start","args":["halvo",2]})",
       "malformed request: `args`: invalid type: integer `2`, expected a string"},
      {R"({"op":"invoke"})", "malformed request: missing field `command`"},
      {R"({"op":"invoke","command":["x"]})", "malformed request: `command`: invalid type: sequence, expected a string"},
      {R"({"op":"invoke","command":"x","bytes_hex":7})",
       "malformed request: `bytes_hex`: invalid type: integer `7`, expected a string"},
      {R"({"op":"invoke","command":"x","bytes_hex":"abc"})",
       "malformed request: `bytes_hex` is not pairs of hex digits"},
      {R"({"op":"invoke","command":"x","bytes_hex":"00fg"})",
       "malformed request: `bytes_hex` is not pairs of hex digits"},
      {R"({"op":"exit","code":"3"})", "malformed request: `code`: invalid type: string \"3\", expected an exit code"},
      {R"({"op":"exit","code":3.0})",
       "malformed request: `code`: invalid type: floating point `3.0`, expected an exit code"},
      {R"({"op":"exit","code":300})", "malformed request: exit code must be between 0 and 255, not 300"},
      {R"({"op":"exit","code":256})", "malformed request: exit code must be between 0 and 255, not 256"},
      {R"({"op":"exit","code":-1})", "malformed request: exit code must be between 0 and 255, not -1"},
      {R"({"op":"exit","code":18446744073709551615})",
       "malformed request: exit code must be between 0 and 255, not 18446744073709551615"},
      {R"({"op":"dance"})", "unknown request: dance"},
      {R"({})", "malformed request: missing field `op`"},
      {R"([1,2])", "malformed frame: invalid type: sequence, expected a map"},
      {R"("op")", "malformed frame: invalid type: string \"op\", expected a map"},
      {R"({"op":)", "malformed frame: EOF while parsing a value at line 1 column 6"},
      {"", "malformed frame: EOF while parsing a value at line 1 column 0"},
      {deep_payload(100'000), "malformed frame: recursion limit exceeded at line 1 column 166"},
  };
  for (const auto& c : cases) {
    auto r = read_request_text(c.frame);
    ASSERT_FALSE(r) << c.frame.substr(0, 80);
    EXPECT_EQ(r.error().text(), c.error) << c.frame.substr(0, 80);
  }
}

TEST(BridgeRequest, ReadsEachOperation) {
  auto invoke = read_request_text(R"({"op":"invoke","command":"get_logs","payload":{"request":"x"}})");
  ASSERT_THAT(invoke, IsOk());
  EXPECT_EQ(invoke->op, Request::Op::invoke);
  EXPECT_EQ(invoke->command, "get_logs");
  EXPECT_EQ(invoke->payload, (json::Value{{"request", "x"}}));
  EXPECT_FALSE(invoke->bytes);

  auto bytes = read_request_text(R"({"op":"invoke","command":"m","bytes_hex":"00fF"})");
  ASSERT_THAT(bytes, halvo::test::IsOk());
  EXPECT_EQ(bytes->bytes, std::string("\0\xff", 2));
  // Every byte value goes there and back.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  auto every = read_request_text(R"({"op":"invoke","command":"m","bytes_hex":")" + to_hex(all) + "\"}");
  ASSERT_THAT(every, halvo::test::IsOk());
  EXPECT_EQ(every->bytes, all);

  auto nested = read_request_text(deep_payload(120));
  ASSERT_THAT(nested, IsOk()) << "nesting within the limit is read";

  auto start = read_request_text(R"({"op":"second_start","args":["halvo","halvo://x"],"cwd":"/tmp"})");
  ASSERT_THAT(start, halvo::test::IsOk());
  EXPECT_EQ(start->args, (std::vector<std::string>{"halvo", "halvo://x"}));
  EXPECT_EQ(start->cwd, "/tmp");

  auto window = read_request_text(R"({"op":"window"})");
  ASSERT_THAT(window, halvo::test::IsOk());
  EXPECT_EQ(window->label, "main");

  for (int code : {0, 3, 255}) {
    auto exit = read_request_text(R"({"op":"exit","code":)" + std::to_string(code) + "}");
    ASSERT_THAT(exit, IsOk());
    EXPECT_EQ(exit->code, code);
  }
  EXPECT_EQ(read_request_text(R"({"op":"exit"})")->code, 0);
  EXPECT_EQ(read_request_text(R"({"op":"events"})")->op, Request::Op::events);
}

TEST(BridgeRequest, ServerFrameFieldsOfAnotherTypeReadAsAbsent) {
  auto frame = json::Value::parse(R"({"ok":"yes","error":5,"value":"v"})");
  EXPECT_FALSE(bool_field(frame, "ok"));
  EXPECT_FALSE(string_field(frame, "error"));
  EXPECT_FALSE(string_field(frame, "missing"));
  EXPECT_EQ(string_field(frame, "value"), "v");
  EXPECT_FALSE(string_field(json::Value::array(), "value"));
}

}  // namespace

TEST(BridgeFrameText, AnswerFramesAreTheWritersText) {
  const std::vector<std::string> answers{
      "", "null", R"({"a":[1,"x"],"b":null})", "quote \" backslash \\ slash /", "controls \b\f\n\r\t\x01\x1f\x7f",
      std::string("NUL \0 inside", 12), "UTF-8 é € 😀", std::string(100'000, '"'),
  };
  for (const auto& a : answers) {
    json::Value frame{{"ok", true}, {"value", a}};
    EXPECT_EQ(halvo::shell::bridge::detail::frame_text(frame), halvo::json::write(frame) + "\n") << a.substr(0, 20);
  }
  // Frames of other forms keep the writer's road.
  for (const json::Value& frame : {json::Value{{"ok", false}, {"error", "x"}}, json::Value{{"ok", true}},
                                      json::Value{{"ok", true}, {"value", 1}},
                                      json::Value{{"ok", true}, {"value", "x"}, {"more", 1}}})
    EXPECT_EQ(halvo::shell::bridge::detail::frame_text(frame), halvo::json::write(frame) + "\n") << frame.dump();
}


namespace {

// The resident set this process has held at its height since the last reset,
// in bytes; the reset makes the height the present size.
std::size_t resident_height() {
  std::ifstream status("/proc/self/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmHWM:", 0) == 0) return std::stoul(l.substr(6)) * 1024;
  return 0;
}
std::size_t resident_now() {
  std::ifstream status("/proc/self/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::stoul(l.substr(6)) * 1024;
  return 0;
}

// The request cost bounds what the JSON layer's tree of a text takes at its
// height, text beside it, for the heaviest shapes of JSON text: measured in
// a process of its own (the height of its resident set while the text is
// read), several sizes each, so that the arrays' growth shows.
TEST(RequestCost, BoundsTheJsonLayersTreeOfTheHeaviestTexts) {
  if (halvo::test::kUnderSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory is in every resident set";
  struct Shape {
    std::string name, open, piece, close;
  };
  const std::vector<Shape> shapes{
      {"zeros", "[", "0,", "0]"},
      {"empty objects", "[", "{},", "{}]"},
      {"empty arrays", "[", "[],", "[]]"},
      {"empty texts", "[", R"("",)", R"("")"  "]"},
      {"one-member objects", "[", R"({"":0},)", R"({"":0}])"},
      {"objects in arrays", "[", "[{}],", "[{}]]"},
      {"members", R"({"a":0)", R"(,"#":0)", "}"},  // # counts up: every key differs
      {"long texts", "[", "\"" + std::string(1000, 'x') + "\",", "\"\"]"},
  };
  for (const auto& shape : shapes)
    for (std::size_t size : {std::size_t(3) << 20, std::size_t(5) << 20}) {
      std::string text = shape.open;
      text.reserve(size + shape.piece.size() + shape.close.size());
      for (std::size_t i = 0; text.size() < size; ++i) {
        const auto at = shape.piece.find('#');
        text += at == std::string::npos ? shape.piece
                                        : shape.piece.substr(0, at) + std::to_string(i) + shape.piece.substr(at + 1);
      }
      text += shape.close;
      RequestCost cost;
      cost.add(text);
      // The child's answer: the height of its resident set above its start, while it parsed.
      int pipe_fds[2];
      ASSERT_EQ(::pipe(pipe_fds), 0);
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t before = resident_now();
        auto tree = json::parse(text);
        const std::size_t grown = tree ? resident_height() - before : 0;
        (void)!::write(pipe_fds[1], &grown, sizeof grown);
        ::_exit(0);
      }
      ::close(pipe_fds[1]);
      std::size_t grown = 0;
      ASSERT_EQ(::read(pipe_fds[0], &grown, sizeof grown), static_cast<ssize_t>(sizeof grown));
      ::close(pipe_fds[0]);
      ::waitpid(child, nullptr, 0);
      ASSERT_GT(grown, 0u) << shape.name << " was not read";
      // The text itself is held beside its tree; a megabyte is left for the
      // allocator's and the system's steps (pages, the heap's top).
      EXPECT_LE(grown + text.size(), cost.bytes() + (1u << 20)) << shape.name << ", " << text.size() << " bytes";
      // And the bound is not far above: at most four times the height.
      EXPECT_LE(cost.bytes(), 4 * (grown + text.size())) << shape.name << ", " << text.size() << " bytes";
    }
}

// The request reader's one pass answers every frame as the two steps do:
// parse_frame, then read_request on the parsed frame.
TEST(BridgeRequest, TheOnePassReaderAnswersAsParseFrameAndReadRequest) {
  const std::vector<std::string> frames{
      R"({"op":"invoke","command":"x","payload":{"a":[1,2.5,"é\n"],"b":null}})",
      R"({"command":"x","op":"invoke","payload":[1]})",
      R"({"payload":{"late":true},"op":"invoke","command":"x"})",
      R"({"op":"invoke","command":"x","payload":1,"payload":{"last":"wins"}})",
      R"({"op":"invoke","command":"x","bytes_hex":"0aFF"})",
      R"({"op":"invoke","command":"x","bytes_hex":"\u0030\u0061"})",
      R"({"op":"invoke","command":"x","bytes_hex":7,"bytes_hex":"00"})",
      R"({"op":"invoke","command":"x","bytes_hex":"00","bytes_hex":7})",
      R"({"op":"invoke","command":"x","bytes_hex":"0g"})",
      R"({"op":"invoke","command":"x","bytes_hex":"00","payload":{"a":1}})",
      R"({"op":"invoke","command":"x","payload":{"a":1},"extra":[{}],"op":"window","label":"w"})",
      R"( { "op" : "second_start" , "args" : ["a","b"] , "cwd" : "/t" } )",
      R"({"op":"exit","code":7})",
      R"({"op":"invoke","command":"x","payload":[1,]})",
      R"({"op":"invoke","command":"x","payload":{"a":1}} trailing)",
      R"({"op":"invoke","command":"x","payload":{"a":1})",
      R"({"op":"invoke","command":"x",})",
      R"({"op":"invoke" "command":"x"})",
      R"({"op":"invoke","command":"x","bytes_hex":"00)",
      R"({"op":"invoke","command":"x","bytes_hex":"\x"})",
      R"({1:2})",
      R"({"op":"invoke","command":"x","payload":"\ud800"})",
      "[1]",
      "\"text\"",
      "",
      deep_payload(127),
      deep_payload(128),
  };
  auto outcome = [](const Result<Request>& r) {
    if (!r) return "error " + r.error().text();
    return fmt::format("op {} command {} payload {} bytes {} args {} cwd {} label {} code {}", static_cast<int>(r->op),
                       r->command, r->payload ? r->payload->dump() : "none", r->bytes ? to_hex(*r->bytes) : "none",
                       json::Value(r->args).dump(), r->cwd, r->label, r->code);
  };
  for (const auto& frame : frames) {
    auto parsed = parse_frame(frame);
    const auto two_steps = parsed ? outcome(read_request(std::move(*parsed))) : "error " + parsed.error().text();
    EXPECT_EQ(outcome(read_request_text(frame)), two_steps) << frame.substr(0, 80);
  }
}

}  // namespace
