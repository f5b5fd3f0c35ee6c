#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <optional>
#include <thread>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/shell/answer.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/registry.h"

using namespace halvo;
using namespace halvo::shell;
using Json = json::Value;

namespace {

TEST(CommandRegistry, HoldsEveryCommandOnceWithItsMode) {
  auto all = command_registry();
  ASSERT_EQ(all.size(), 398u);
  std::set<std::string_view> names;
  int async = 0, sync = 0;
  for (const auto& c : all) {
    names.insert(c.name);
    (c.mode == Mode::Async ? async : sync)++;
    EXPECT_FALSE(subsystem_name(c.subsystem).empty()) << c.name;
    EXPECT_EQ(find_command(c.name), &c);
  }
  EXPECT_EQ(names.size(), 398u);
  EXPECT_EQ(async, 374);
  EXPECT_EQ(sync, 24);
}

TEST(CommandRegistry, MatchesExactNamesOnly) {
  ASSERT_NE(find_command("get_workspace_names_cmd"), nullptr);
  for (std::string_view n : {"Get_workspace_names_cmd", "get_workspace_names_cmd ", "get_workspace_names", "", "get_",
                             "get_session_inputs", "save_session_input"})
    EXPECT_EQ(find_command(n), nullptr) << '"' << n << '"';
  // Names that differ only by an ending are different commands.
  auto* a = find_command("export_analysis_results");
  auto* b = find_command("export_analysis_results_command");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->mode, Mode::Async);
  EXPECT_EQ(b->mode, Mode::Sync);
  ASSERT_EQ(a->params.size(), 3u);
  EXPECT_EQ(a->params[2].key, "outputPath");
}

TEST(CommandRegistry, KeepsDeclaredParameterOrder) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> keys;
  };
  for (const Case& c : std::vector<Case>{
           {"execute_cleanup_step", {"step", "options", "state"}},
           {"execute_postbuild", {"request", "app"}},
           {"complete_step", {"sessionManager", "app", "step"}},
           {"handle_oauth_callback", {"app", "code", "state"}},
           {"is_tracking_active", {}},
           {"save_birthdate", {"app", "date"}},
       }) {
    auto* command = find_command(c.name);
    ASSERT_NE(command, nullptr) << c.name;
    std::vector<std::string_view> keys;
    for (auto& p : command->params) keys.push_back(p.key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
  auto* scal = find_command("analyze_code_scalability_command");
  ASSERT_EQ(scal->params.size(), 11u);
  EXPECT_EQ(scal->params.front().key, "targetPath");
  EXPECT_EQ(scal->params.back().kind, ParamKind::Window);
  EXPECT_EQ(find_command("handle_oauth_callback")->params[2].kind, ParamKind::Json);
  EXPECT_EQ(find_command("set_buzzer_color")->params[0].kind, ParamKind::OptionalJson);
}

struct Journal {
  int entries = 0;
};

class DispatcherTest : public ::testing::Test {
 protected:
  App app;
  Dispatcher d{app};
  std::atomic<int> body_runs{0};

  Result<std::string> call(std::string_view name, Payload p) { return d.invoke(name, std::move(p)); }
  static Payload obj(Json v) { return Payload::json(std::move(v)); }
};

TEST_F(DispatcherTest, UnboundAndUnknownNamesAreNotFound) {
  EXPECT_EQ(call("get_log_stats", {}).error(), "command get_log_stats not found");
  EXPECT_EQ(call("no_such_command", {}).error(), "command no_such_command not found");
  EXPECT_EQ(call("", {}).error(), "command  not found");
  EXPECT_FALSE(d.dispatch("nope", {}, [](Result<std::string>) { FAIL() << "answered"; }));
}

TEST_F(DispatcherTest, TrackingActiveIsAnsweredByTheDispatcher) {
  EXPECT_EQ(*call("is_tracking_active", {}), "false");
  EXPECT_EQ(*call("is_tracking_active", Payload::bytes("\x01\x02")), "false");
  EXPECT_TRUE(d.is_bound("is_tracking_active"));
  EXPECT_THROW(d.bind("is_tracking_active", [](Call&) -> Result<std::string> { return "true"; }), std::logic_error);
}

TEST_F(DispatcherTest, BindRefusesNamesOutsideTheRegistryAndDoubleBinding) {
  auto h = [](Call&) -> Result<std::string> { return answer(); };
  EXPECT_THROW(d.bind("get_session_inputs", h), std::logic_error);
  d.bind("get_log_stats", h);
  EXPECT_THROW(d.bind("get_log_stats", h), std::logic_error);
  EXPECT_EQ(*call("get_log_stats", {}), "null");
}

TEST_F(DispatcherTest, ArgumentFailuresEndTheCallBeforeTheBody) {
  // save_birthdate (sync): date text. insert_tracking_session (async): several required and one optional.
  d.bind("save_birthdate", [this](Call& c) -> Result<std::string> {
    auto date = c.arg<std::string>("date");
    if (!date) return fail(date.error());
    ++body_runs;
    return answer();
  });
  // Read in one step: the first failure in the order given, with the single readers' texts.
  d.bind("insert_tracking_session", [this](Call& c) -> Result<std::string> {
    auto args = c.read(Arg<std::string>{"workspace"}, Arg<std::uint32_t>{"durationMinutes"}, Opt<std::string>{"notes"});
    if (!args) return fail(args.error());
    auto& [ws, minutes, notes] = *args;
    ++body_runs;
    return answer(notes.value_or("none"));
  });
  d.bind("set_buzzer_color", [this](Call& c) -> Result<std::string> {
    auto color = c.opt<std::string>("color");
    if (!color) return fail(color.error());
    ++body_runs;
    return answer(color->value_or("none"));
  });

  struct Case {
    std::string_view command;
    Payload payload;
    std::string error;
  };
  const std::vector<Case> cases{
      {"save_birthdate", obj(Json::object()),
       "invalid args `date` for command `save_birthdate`: command save_birthdate missing required key date"},
      {"save_birthdate", obj(Json::array({"1990-01-01"})),
       "invalid args `date` for command `save_birthdate`: command save_birthdate missing required key date"},
      {"save_birthdate", obj(Json::object({{"date", nullptr}})),
       "invalid args `date` for command `save_birthdate`: invalid type: null, expected a string"},
      {"save_birthdate", obj(Json::object({{"date", 19900101}})),
       "invalid args `date` for command `save_birthdate`: invalid type: integer `19900101`, expected a string"},
      {"save_birthdate", Payload::bytes("raw"),
       "invalid args `date` for command `save_birthdate`: command save_birthdate expected a value for key date but "
       "the IPC call used a bytes payload"},
      {"insert_tracking_session", obj(Json::object({{"durationMinutes", 5}})),
       "invalid args `workspace` for command `insert_tracking_session`: command insert_tracking_session missing "
       "required key workspace"},
      {"insert_tracking_session", obj(Json::object({{"workspace", "w"}, {"durationMinutes", -1}})),
       "invalid args `durationMinutes` for command `insert_tracking_session`: invalid value: integer `-1`, expected "
       "u32"},
      {"insert_tracking_session", obj(Json::object({{"workspace", "w"}, {"durationMinutes", 3.5}})),
       "invalid args `durationMinutes` for command `insert_tracking_session`: invalid type: floating point `3.5`, "
       "expected u32"},
      {"insert_tracking_session", obj(Json::object({{"workspace", "w"}, {"durationMinutes", 5}, {"notes", true}})),
       "invalid args `notes` for command `insert_tracking_session`: invalid type: boolean `true`, expected a string"},
      {"set_buzzer_color", obj(Json::object({{"color", 7}})),
       "invalid args `color` for command `set_buzzer_color`: invalid type: integer `7`, expected a string"},
      {"set_buzzer_color", Payload::bytes(""),
       "invalid args `color` for command `set_buzzer_color`: command set_buzzer_color expected a value for key color "
       "but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, c.payload);
    ASSERT_FALSE(r.has_value()) << c.command << " answered " << *r;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(body_runs, 0);

  // Optional arguments: absent or null is none; unknown keys are ignored; an array payload has no keys.
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::object())), "\"none\"");
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::object({{"color", nullptr}, {"other", 1}}))), "\"none\"");
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::array({"red"}))), "\"none\"");
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::object({{"color", "red"}}))), "\"red\"");
  EXPECT_EQ(*call("insert_tracking_session", obj(Json::object({{"workspace", "w"}, {"durationMinutes", 5}}))),
            "\"none\"");
  EXPECT_EQ(body_runs, 5);
}

TEST_F(DispatcherTest, CommandsWithoutJsonArgumentsIgnoreThePayload) {
  d.bind("get_log_stats", [](Call& c) -> Result<std::string> {
    EXPECT_FALSE(c.payload().is_bytes());
    return answer(Json::object({{"total", 0}}));
  });
  EXPECT_EQ(*call("get_log_stats", Payload::bytes("\xff\xfe")), R"({"total":0})");
  EXPECT_EQ(*call("get_log_stats", obj(Json::object({{"extra", 1}}))), R"({"total":0})");
}

TEST_F(DispatcherTest, AnyTakesNullButNotAMissingKey) {
  d.bind("save_workspace_config", [](Call& c) -> Result<std::string> {
    auto v = c.any("config");
    if (!v) return fail(v.error());
    return answer(*v);
  });
  EXPECT_EQ(*call("save_workspace_config", obj(Json::object({{"config", nullptr}}))), "null");
  EXPECT_EQ(*call("save_workspace_config", obj(Json::object({{"config", {{"b", 1}, {"a", 2}}}}))),
            R"({"a":2,"b":1})");
  EXPECT_EQ(call("save_workspace_config", obj(Json::object())).error(),
            "invalid args `config` for command `save_workspace_config`: command save_workspace_config missing "
            "required key config");
}

TEST_F(DispatcherTest, StateIsTakenByTypeAndFirstRegistrationWins) {
  d.bind("get_journal_stats", [](Call& c) -> Result<std::string> {
    auto j = c.state<Journal>("journalService");
    if (!j) return fail(j.error());
    return answer((*j)->entries);
  });
  auto r = call("get_journal_stats", {});
  EXPECT_EQ(r.error(),
            "state not managed for field `journalService` on command `get_journal_stats`: no state of this type is "
            "registered");
  d.bind("get_recent_journal_entries", [](Call& c) -> Result<std::string> {
    auto args = c.read(State<Journal>{"journalService"}, Arg<int>{"limit"});
    if (!args) return fail(args.error());
    auto& [j, limit] = *args;
    return answer(j->entries + limit);
  });
  EXPECT_EQ(call("get_recent_journal_entries", obj(Json::object({{"limit", 1}}))).error(),
            "state not managed for field `journalService` on command `get_recent_journal_entries`: no state of this type is "
            "registered");
  EXPECT_TRUE(app.manage(std::make_shared<Journal>(Journal{3})));
  EXPECT_FALSE(app.manage(std::make_shared<Journal>(Journal{9})));
  EXPECT_EQ(*call("get_journal_stats", {}), "3");
  EXPECT_EQ(*call("get_recent_journal_entries", obj(Json::object({{"limit", 1}}))), "4");
  EXPECT_EQ(call("get_recent_journal_entries", obj(Json::object())).error(),
            "invalid args `limit` for command `get_recent_journal_entries`: command get_recent_journal_entries missing required key "
            "limit");
}

TEST_F(DispatcherTest, ExceptionsBecomeErrorAnswers) {
  d.bind("get_log_stats", [](Call&) -> Result<std::string> { throw std::runtime_error("boom"); });
  d.bind("list_midi_ports", [](Call&) -> Result<std::string> { throw 42; });
  d.bind("get_logs", [](Call&) -> Result<std::string> {
    throw json::Value::type_error::create(316, "invalid UTF-8 byte", nullptr);
  });
  EXPECT_EQ(call("get_log_stats", {}).error(), "command get_log_stats failed: boom");
  EXPECT_EQ(call("list_midi_ports", {}).error(), "command list_midi_ports failed");
  EXPECT_TRUE(call("get_logs", obj(Json::object())).error().starts_with("failed to serialize the answer"));
}

TEST_F(DispatcherTest, AsyncCallsOverlapAndAreAnsweredSeparately) {
  std::latch both_started(2);
  std::promise<void> release;
  auto released = release.get_future().share();
  d.bind("get_logs", [&](Call& c) -> Result<std::string> {
    auto id = c.arg<int>("request");
    if (!id) return fail(id.error());
    both_started.count_down();
    if (*id == 1) released.wait();
    return answer(*id);
  });
  std::promise<std::string> first, second;
  d.dispatch("get_logs", obj({{"request", 1}}), [&](Result<std::string> r) { first.set_value(*r); });
  d.dispatch("get_logs", obj({{"request", 2}}), [&](Result<std::string> r) { second.set_value(*r); });
  EXPECT_EQ(second.get_future().get(), "2");  // the later call finishes first
  both_started.wait();
  release.set_value();
  EXPECT_EQ(first.get_future().get(), "1");
}

TEST_F(DispatcherTest, SyncCommandsAnswerOnTheCallingThread) {
  auto caller = std::this_thread::get_id();
  d.bind("list_midi_ports", [&](Call&) -> Result<std::string> {
    EXPECT_TRUE(std::this_thread::get_id() == caller);
    return answer(Json::array());
  });
  bool answered = false;
  EXPECT_TRUE(d.dispatch("list_midi_ports", {}, [&](Result<std::string> r) { answered = r.has_value(); }));
  EXPECT_TRUE(answered);
}

// Tied to a payload: tells which thread let the payload go, and waits
// first, if that is not the thread that delivered the call, until that
// thread has returned from dispatch (a thread that still waits on it would
// not have).
struct ReleaseWitness {
  std::thread::id delivering;
  std::shared_future<void> returned;
  std::promise<std::thread::id>* released;
  ~ReleaseWitness() {
    if (std::this_thread::get_id() != delivering &&
        returned.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
      ADD_FAILURE() << "the delivering thread had not returned";
    released->set_value(std::this_thread::get_id());
  }
};

// A payload that a call does not take, or what is left of it once a
// synchronous handler is done, is let go off the thread that delivered the
// call (the event loop, for calls through a running instance): letting a
// long tree go costs time that grows with it.
TEST_F(DispatcherTest, PayloadsACallDoesNotTakeAreLetGoOffTheDeliveringThread) {
  d.bind("get_log_stats", [](Call&) -> Result<std::string> { return answer("stats"); });  // async, no arguments
  d.bind("get_project_root", [](Call&) -> Result<std::string> { return answer("root"); });  // sync, no arguments
  d.bind("save_birthdate", [](Call& c) -> Result<std::string> {  // sync, reads `date`
    auto date = c.arg<std::string>("date");
    if (!date) return fail(date.error());
    return answer(*date);
  });
  const Json zeros(std::vector<int>(10'000, 0));
  struct Case {
    std::string_view name;
    Json payload;
    std::optional<std::string> answer;  // none: not handled
  };
  const std::vector<Case> cases{
      {"get_log_stats", zeros, "\"stats\""},
      {"get_project_root", zeros, "\"root\""},
      {"save_birthdate", {{"date", "2000-01-01"}, {"notes", zeros}}, "\"2000-01-01\""},
      {"is_tracking_active", zeros, "false"},
      {"no_such_command", zeros, std::nullopt},
      {"get_logs", zeros, std::nullopt},  // registered, not bound
  };
  for (const auto& c : cases) {
    std::promise<void> dispatched;
    std::promise<std::thread::id> released;
    auto payload = Payload::json(c.payload);
    payload.tie(std::make_shared<ReleaseWitness>(std::this_thread::get_id(), dispatched.get_future().share(), &released));
    std::promise<Result<std::string>> answered;
    const bool handled =
        d.dispatch(c.name, std::move(payload), [&](Result<std::string> r) { answered.set_value(std::move(r)); });
    dispatched.set_value();
    auto by = released.get_future();
    ASSERT_EQ(by.wait_for(std::chrono::seconds(120)), std::future_status::ready) << c.name << ": never let go";
    EXPECT_NE(by.get(), std::this_thread::get_id()) << c.name;
    EXPECT_EQ(handled, c.answer.has_value()) << c.name;
    if (handled) {
      EXPECT_EQ(answered.get_future().get().value_or("failed"), *c.answer) << c.name;
    }
  }
}

TEST(Window, RecordsRequestsInOrder) {
  App app;
  ASSERT_NE(app.window("main"), nullptr);
  EXPECT_EQ(app.window("other"), nullptr);
  auto& w = app.main_window();
  EXPECT_EQ(w.title(), "Halvo | Your Data - Simplified");
  EXPECT_EQ(w.width(), 1200.0);
  EXPECT_EQ(w.height(), 1000.0);
  w.focus();
  w.show();
  w.unminimize();
  EXPECT_EQ(w.actions(), (std::vector<std::string>{"focus", "show", "unminimize"}));
}

}  // namespace
