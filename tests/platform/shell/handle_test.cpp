#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/answer.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/handle.h"
#include "platform/shell/room.h"

using namespace halvo;
using namespace halvo::shell;
using Json = json::Value;

namespace {

// A key is static text: a literal makes one, a string made at run time does not.
static_assert(std::is_constructible_v<Key, const char (&)[5]>);
static_assert(!std::is_constructible_v<Key, std::string>);
static_assert(!std::is_constructible_v<Key, std::string_view>);
static_assert(!std::is_constructible_v<Key, const char*>);

struct Ledger {
  int entries = 0;
};

// A free function as handler, each kind of parameter once.
int record_body_runs = 0;
Result<std::string> record_entry_handler(App& app, std::string date, std::uint32_t minutes, std::optional<std::string> notes,
                                 Json extra, Managed<Ledger> journal, Window& window) {
  ++record_body_runs;
  EXPECT_EQ(&window, &app.main_window());
  return answer(Json::object({{"date", date},
                              {"minutes", minutes},
                              {"notes", notes.value_or("none")},
                              {"extra", std::move(extra)},
                              {"entries", journal->entries}}));
}

class HandleTest : public ::testing::Test {
 protected:
  App app;
  Dispatcher d{app};
  Room room{d, kAppShell};

  void SetUp() override { record_body_runs = 0; }
  Result<std::string> call(std::string_view name, Payload p) { return d.invoke(name, std::move(p)); }
  static Payload obj(Json v) { return Payload::json(std::move(v)); }
  const CommandEntry& entry(std::string_view name) {
    auto* e = d.find(name);
    EXPECT_NE(e, nullptr) << name;
    return *e;
  }
};

TEST_F(HandleTest, TheRowDeclaresTheKeysWithTheKindsOfTheHandlersParameters) {
  room.async("record_entry",
             handle(&record_entry_handler, {"appHandle", "date", "durationMinutes", "notes", "extra", "journalService", "window"}),
             Lane::blocking);
  room.sync("get_step_streak", handle([] { return answer(); }));
  room.sync("echo_command_name",
            handle([](Call& c, const std::string& text) { return answer(std::string(c.command()) + " " + text); },
                   {"text"}));
  room.sync("get_command_name", handle([](Call& c) { return answer(c.command()); }));

  struct Case {
    std::string_view command;
    Mode mode;
    Lane lane;
    std::vector<std::pair<std::string_view, ParamKind>> params;
  };
  const std::vector<Case> cases{
      {"record_entry",
       Mode::Async,
       Lane::blocking,
       {{"appHandle", ParamKind::AppHandle},
        {"date", ParamKind::Json},
        {"durationMinutes", ParamKind::Json},
        {"notes", ParamKind::OptionalJson},
        {"extra", ParamKind::Json},
        {"journalService", ParamKind::State},
        {"window", ParamKind::Window}}},
      {"get_step_streak", Mode::Sync, Lane::shared, {}},
      {"echo_command_name", Mode::Sync, Lane::shared, {{"text", ParamKind::Json}}},
      {"get_command_name", Mode::Sync, Lane::shared, {}},
  };
  for (const auto& c : cases) {
    const auto& e = entry(c.command);
    EXPECT_EQ(e.mode, c.mode) << c.command;
    EXPECT_EQ(e.lane, c.lane) << c.command;
    std::vector<std::pair<std::string_view, ParamKind>> declared;
    for (const auto& p : e.params) declared.emplace_back(p.key, p.kind);
    EXPECT_EQ(declared, c.params) << c.command;
  }
  EXPECT_FALSE(entry("get_step_streak").takes_json());
  EXPECT_TRUE(entry("echo_command_name").takes_json());
  // A name declared twice is refused, whichever form the rows have.
  EXPECT_THROW(room.sync("get_step_streak", handle([] { return answer(); })), std::logic_error);
  EXPECT_THROW(room.async("get_step_streak", {}, [](Call&) -> Result<std::string> { return answer(); }),
               std::logic_error);
}

TEST_F(HandleTest, EveryValueIsReadBeforeTheBodyAndTheFirstFailureIsTheAnswer) {
  room.async("record_entry",
             handle(&record_entry_handler, {"appHandle", "date", "durationMinutes", "notes", "extra", "journalService", "window"}));
  const Json whole = Json::object({{"date", "2024-05-01"}, {"durationMinutes", 5}, {"extra", 1}});
  auto with = [&](std::string_view key, Json value) {
    Json v = whole;
    v[std::string(key)] = std::move(value);
    return obj(std::move(v));
  };
  auto without = [&](std::string_view key) {
    Json v = whole;
    v.erase(std::string(key));
    return obj(std::move(v));
  };
  const std::string state_missing =
      "state not managed for field `journalService` on command `record_entry`: no state of this type is registered";
  // A value that does not fit its parameter reaches the caller as InvalidArgument; a state the
  // application lacks is no fault of the caller's arguments.
  struct Case {
    std::string_view what;
    Payload payload;
    std::string error;
    bool argument = true;
  };
  const std::vector<Case> cases{
      {"no object", obj(Json::array({"2024-05-01"})),
       "invalid args `date` for command `record_entry`: command record_entry missing required key date"},
      {"a bytes payload", Payload::bytes("raw"),
       "invalid args `date` for command `record_entry`: command record_entry expected a value for key date but the "
       "IPC call used a bytes payload"},
      {"the first key null", with("date", nullptr),
       "invalid args `date` for command `record_entry`: invalid type: null, expected a string"},
      {"the first missing before a later bad one", obj(Json::object({{"durationMinutes", -1}})),
       "invalid args `date` for command `record_entry`: command record_entry missing required key date"},
      {"a number out of range", with("durationMinutes", -1),
       "invalid args `durationMinutes` for command `record_entry`: invalid value: integer `-1`, expected u32"},
      {"an optional of a wrong type", with("notes", true),
       "invalid args `notes` for command `record_entry`: invalid type: boolean `true`, expected a string"},
      {"any value but a missing one", without("extra"),
       "invalid args `extra` for command `record_entry`: command record_entry missing required key extra"},
      {"every argument well, no state", obj(whole), state_missing, false},
  };
  for (const auto& c : cases) {
    auto r = call("record_entry", c.payload);
    ASSERT_FALSE(r.has_value()) << c.what << " answered " << *r;
    EXPECT_EQ(r.error().text(), c.error) << c.what;
    EXPECT_EQ(r.error().is(ErrorKind::InvalidArgument), c.argument) << c.what;
  }
  EXPECT_EQ(record_body_runs, 0);

  ASSERT_TRUE(app.manage(std::make_shared<Ledger>(Ledger{3})));
  EXPECT_EQ(*call("record_entry", obj(whole)),
            R"({"date":"2024-05-01","entries":3,"extra":1,"minutes":5,"notes":"none"})");
  EXPECT_EQ(*call("record_entry", with("notes", nullptr)),
            R"({"date":"2024-05-01","entries":3,"extra":1,"minutes":5,"notes":"none"})");
  EXPECT_EQ(*call("record_entry", with("notes", "n")),
            R"({"date":"2024-05-01","entries":3,"extra":1,"minutes":5,"notes":"n"})");
  EXPECT_EQ(*call("record_entry", with("extra", nullptr)),
            R"({"date":"2024-05-01","entries":3,"extra":null,"minutes":5,"notes":"none"})");
  EXPECT_EQ(record_body_runs, 4);
}

// What the handler keeps between calls (a lambda's captures) and what it
// answers besides a Result: text, or a failure of its own.
TEST_F(HandleTest, CapturesAndTheHandlersOwnAnswerPassThrough) {
  int calls = 0;
  room.sync("count_calls", handle([&calls](int step) -> Result<std::string> {
              if (step < 0) return fail("Schritt muss positiv sein");
              calls += step;
              return answer(calls);
            }, {"step"}));
  room.sync("echo_command_name",
            handle([](Call& c, const std::string& text) { return answer(std::string(c.command()) + " " + text); },
                   {"text"}));
  EXPECT_EQ(*call("count_calls", obj({{"step", 2}})), "2");
  EXPECT_EQ(*call("count_calls", obj({{"step", 3}})), "5");
  EXPECT_EQ(call("count_calls", obj({{"step", -1}})).error().text(), "Schritt muss positiv sein");
  EXPECT_EQ(call("count_calls", obj({{"step", "x"}})).error().text(),
            "invalid args `step` for command `count_calls`: invalid type: string \"x\", expected i32");
  EXPECT_EQ(*call("echo_command_name", obj({{"text", "hi"}})), "\"echo_command_name hi\"");
}

// A parameter declared and left unread: listed with its kind, never looked
// at, so neither a missing state nor a bad value under its key fails the call.
TEST_F(HandleTest, ADeclaredParameterLeftUnreadIsListedButNotLookedAt) {
  room.async("get_cleanup_summary",
             handle([](Unread<ParamKind::State>, Unread<ParamKind::OptionalJson>, std::string text) { return answer(text); },
                    {"state", "limit", "text"}));
  const auto& e = entry("get_cleanup_summary");
  ASSERT_EQ(e.params.size(), 3u);
  EXPECT_EQ(e.params[0].kind, ParamKind::State);
  EXPECT_EQ(e.params[1].kind, ParamKind::OptionalJson);
  EXPECT_EQ(*call("get_cleanup_summary", obj({{"text", "t"}, {"limit", "not a number"}})), "\"t\"");
  EXPECT_EQ(call("get_cleanup_summary", obj({{"limit", 1}})).error().text(),
            "invalid args `text` for command `get_cleanup_summary`: command get_cleanup_summary missing required key "
            "text");
}

// What the room was built with, handed to the handler first: it takes no
// key and is not listed; the keyed parameters after it are read as always,
// and a handler taking the call after it still gets the call.
struct Given {
  std::string name;
};
Result<std::string> greet_handler(const Given& given, std::string whom) { return answer(given.name + " greets " + whom); }

TEST_F(HandleTest, WhatTheRoomWasBuiltWithComesFirstAndTakesNoKey) {
  room.sync("greet", handle(Given{"Ada"}, &greet_handler, {"whom"}));
  room.sync("greet_call", handle(Given{"Bo"}, [](const Given& g, Call& c, int n) {
              return answer(g.name + " " + std::string(c.command()) + " " + std::to_string(n));
            }, {"n"}));
  room.sync("greet_nobody", handle(Given{"Cy"}, [](const Given& g) { return answer(g.name); }));
  const auto& e = entry("greet");
  ASSERT_EQ(e.params.size(), 1u);
  EXPECT_EQ(e.params[0].key, "whom");
  EXPECT_EQ(*call("greet", obj({{"whom", "Bo"}})), "\"Ada greets Bo\"");
  EXPECT_EQ(call("greet", obj({{"whom", 3}})).error().text(),
            "invalid args `whom` for command `greet`: invalid type: integer `3`, expected a string");
  EXPECT_EQ(*call("greet_call", obj({{"n", 2}})), "\"Bo greet_call 2\"");
  EXPECT_TRUE(entry("greet_nobody").params.empty());
  EXPECT_EQ(*call("greet_nobody", obj(Json::object())), "\"Cy\"");
}

}  // namespace
