/*
 * Checks a command registry, the dispatcher that runs its commands, and the requests a window
 * records. The registry tests add rows directly and look at lookup, order and refused rows. The
 * dispatcher tests bind handlers through a room, send a payload by name, and compare the answer's
 * JSON text or the exact error text, so a reworded message breaks them. Calls go either through
 * `invoke`, which hands the result back, or through `dispatch`, which says whether the name is
 * handled and passes the result to a callback. Tests that use `dispatch` with async handlers hold
 * promises and a latch on the stack, so they wait for the answers before leaving.
 */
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
#include "platform/shell/room.h"

using namespace halvo;
using namespace halvo::shell;
using namespace halvo::shell::params;
using Json = json::Value;

namespace {

// A registry of three rows, added out of order.
class RegistryTest : public ::testing::Test {
 protected:
  Registry registry;
  // A handler that succeeds with no value, for rows whose handler is not what the test is about.
  static Handler handler() {
    return [](Call&) -> Result<std::string> { return answer(); };
  }
  // Builds a complete, valid row, so a test changes just the part it cares about.
  static CommandEntry row(std::string_view name, std::vector<ParamEntry> params = {}, Subsystem s = kAppShell) {
    return {name, s, Mode::Async, std::move(params), handler()};
  }
  void SetUp() override {
    // The longest name goes in first and the alphabetically first one second, so a listing in
    // insertion order would fail the order test.
    registry.add(row("export_analysis_results_command"));
    registry.add(row("abort_release"));
    registry.add(row("export_analysis_results", {params::arg("results"), params::arg("outputPath")}));
  }
};

// Listing is sorted by name, and a lookup needs the whole name with the same case and length.
TEST_F(RegistryTest, ListsByNameAndFindsExactNamesOnly) {
  std::vector<std::string_view> names;
  for (const auto* c : registry.all()) names.push_back(c->name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"abort_release", "export_analysis_results",
                                                  "export_analysis_results_command"}));
  // Compares addresses: `find` must return the very row that `all` lists, not an equal copy.
  for (const auto* c : registry.all()) EXPECT_EQ(registry.find(c->name), c);
  // Near misses of real rows: other case, a trailing space, one letter short, empty, and a prefix
  // shared by two rows.
  for (std::string_view n : {"Abort_release", "abort_release ", "abort_releas", "", "export_analysis_result"})
    EXPECT_EQ(registry.find(n), nullptr) << '"' << n << '"';
  // Names that differ only by an ending are different commands.
  auto* a = registry.find("export_analysis_results");
  // Asserts rather than expects, because the lines below dereference the row; the size check
  // guards `params[1]` in the same way.
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->params.size(), 2u);
  EXPECT_EQ(a->params[1].key, "outputPath");
  // The pointer leads into the row's own parameter list, so it is valid no longer than that list.
  EXPECT_EQ(a->param("outputPath"), &a->params[1]);
  // Keys match whole as well: `output` is a prefix of `outputPath` and finds nothing.
  EXPECT_EQ(a->param("output"), nullptr);
}

// Each bad row must throw a logic_error with its exact text and leave the registry as it was.
TEST_F(RegistryTest, RefusesWhatWouldMakeItAmbiguous) {
  struct Case {
    std::string_view what;
    CommandEntry entry;
    std::string error;
  };
  std::vector<Case> cases;
  // Clashes with the row of that name added in SetUp.
  cases.push_back({"a name twice", row("abort_release"), "command abort_release is declared twice"});
  // One key may not appear twice even when one use is required and the other optional.
  cases.push_back({"a key twice", row("get_logs", {params::arg("request"), params::opt("request")}),
                   "command get_logs declares `request` twice"});
  cases.push_back({"no name", row(""), "a command without a name"});
  // The rows from SetUp already tie number 1 to the app shell name, so the same number with
  // another name is refused.
  cases.push_back({"a subsystem named twice", row("get_logs", {}, Subsystem{1, "Logging"}),
                   "subsystem 1 is named both \"App shell and command dispatch\" and \"Logging\""});
  cases.push_back({"a subsystem without a name", row("get_logs", {}, Subsystem{4, ""}),
                   "command get_logs has a subsystem without a name"});
  // `row` fills in a working handler, so it is cleared afterwards to get the empty one.
  auto empty = row("get_logs");
  empty.handler = nullptr;
  cases.push_back({"an empty handler", std::move(empty), "command get_logs has an empty handler"});
  // Taken by non-const reference because the entry is moved into `add`; a case is good for one
  // use.
  for (auto& c : cases) {
    try {
      registry.add(std::move(c.entry));
      // Reached just when `add` did not throw. It records a failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.what << ": added";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(e.what(), c.error) << c.what;
    }
  }
  // Still the three rows from SetUp, so a refused row is not left behind half added.
  EXPECT_EQ(registry.size(), 3u);
}

// A state type for the handlers. The count tells instances apart: 3 and 9 in the state test.
struct Journal {
  int entries = 0;
};

// A fresh app, dispatcher and room for each test, so names bound in one test are free in the next.
// The order of the members matters: the dispatcher is built on the app and the room on the
// dispatcher, and they are destroyed in reverse.
class DispatcherTest : public ::testing::Test {
 protected:
  App app;
  Dispatcher d{app};
  Room room{d, kAppShell};
  // Counts handler bodies that got past their argument reads. Atomic because async handlers can
  // run on other threads.
  std::atomic<int> body_runs{0};

  Result<std::string> call(std::string_view name, Payload p) { return d.invoke(name, std::move(p)); }
  // Wraps whatever JSON it is given; some cases pass an array to see how keyed reads treat it.
  static Payload obj(Json v) { return Payload::json(std::move(v)); }
};

// A name with no bound row is reported as not found, whatever the name.
TEST_F(DispatcherTest, UnboundAndUnknownNamesAreNotFound) {
  EXPECT_EQ(call("get_log_stats", {}).error().text(), "command get_log_stats not found");
  EXPECT_EQ(call("no_such_command", {}).error().text(), "command no_such_command not found");
  // The two spaces are right: the empty name is placed between them.
  EXPECT_EQ(call("", {}).error().text(), "command  not found");
  // For an unknown name `dispatch` returns false and leaves the callback alone, so a caller must
  // not wait for an answer after false.
  EXPECT_FALSE(d.dispatch("nope", {}, [](Result<std::string>) { FAIL() << "answered"; }));
}

TEST_F(DispatcherTest, ADeclaredNameIsHandledAndANameDeclaredTwiceIsRefused) {
  auto h = [](Call&) -> Result<std::string> { return answer(); };
  EXPECT_FALSE(d.is_bound("get_log_stats"));
  room.async("get_log_stats", {}, h);
  EXPECT_TRUE(d.is_bound("get_log_stats"));
  // A second declaration is refused in either mode, and the first one stays in place: the call
  // below still answers and the name is listed once.
  EXPECT_THROW(room.async("get_log_stats", {}, h), std::logic_error);
  EXPECT_THROW(room.sync("get_log_stats", {}, h), std::logic_error);
  // `answer()` without a value is JSON null, which reaches the caller as the text `null`.
  EXPECT_EQ(*call("get_log_stats", {}), "null");
  EXPECT_EQ(d.bound_names(), (std::vector<std::string_view>{"get_log_stats"}));
}

// A failed read must come back as the call's error, of kind InvalidArgument, without the rest of
// the handler running.
TEST_F(DispatcherTest, ArgumentFailuresEndTheCallBeforeTheBody) {
  // save_birthdate (sync): date text. insert_tracking_session (async): several required and one optional.
  room.sync("save_birthdate", {app_handle("app"), arg("date")}, [this](Call& c) -> Result<std::string> {
    auto date = c.arg<std::string>("date");
    if (!date) return fail(date.error());
    // Counted after the read, so a call that fails on `date` leaves the count alone.
    ++body_runs;
    return answer();
  });
  // Read in one step: the first failure in the order given, with the single readers' texts.
  room.async("insert_tracking_session", {app_handle("app"), arg("workspace"), arg("aspect"), arg("startTime"), arg("durationMinutes"), opt("notes")}, [this](Call& c) -> Result<std::string> {
    // Reads three of the five payload keys the row declares. `aspect` and `startTime` are required
    // but not read here, and a call without them still succeeds below: a missing key shows up when
    // it is read, not when the call arrives.
    auto args = c.read(Arg<std::string>{"workspace"}, Arg<std::uint32_t>{"durationMinutes"}, Opt<std::string>{"notes"});
    if (!args) return fail(args.error());
    // Binds by reference into `args`, so the names are valid as long as `args` is.
    auto& [ws, minutes, notes] = *args;
    ++body_runs;
    return answer(notes.value_or("none"));
  });
  room.sync("set_buzzer_color", {opt("color")}, [this](Call& c) -> Result<std::string> {
    // Two layers: the outer result fails on a wrong type or a bytes payload, while the inner
    // optional is empty when the key is absent or null. The check below tests the outer one, so a
    // missing color goes on to `none`.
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
  // An array counts as a payload without keys, so `date` is missing from it. For u32, -1 is an
  // integer out of range and gives `invalid value`, while 3.5 is of the wrong kind and gives
  // `invalid type`. A bytes payload fails even an optional read, although an object or array
  // without the key would give none.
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
    // Stops the test here, since `error()` below needs a failed result.
    ASSERT_FALSE(r.has_value()) << c.command << " answered " << *r;
    EXPECT_EQ(r.error().text(), c.error);
    EXPECT_EQ(r.error().kind(), ErrorKind::InvalidArgument) << c.error;
  }
  // None of the cases above reached a counted body.
  EXPECT_EQ(body_runs, 0);

  // Optional arguments: absent or null is none; unknown keys are ignored; an array payload has no keys.
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::object())), "\"none\"");
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::object({{"color", nullptr}, {"other", 1}}))), "\"none\"");
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::array({"red"}))), "\"none\"");
  EXPECT_EQ(*call("set_buzzer_color", obj(Json::object({{"color", "red"}}))), "\"red\"");
  // Succeeds without `aspect` and `startTime`, because the handler does not read them.
  EXPECT_EQ(*call("insert_tracking_session", obj(Json::object({{"workspace", "w"}, {"durationMinutes", 5}}))),
            "\"none\"");
  // One for each of the five successful calls just above: four for the color and one for the
  // session.
  EXPECT_EQ(body_runs, 5);
}

// A handler reads what its row declares, as declared: any other read fails
// at once, naming the command and the key, and that failure is the call's
// answer even when the handler goes on without the value.
TEST_F(DispatcherTest, AReadThatTheRowDoesNotDeclareFailsTheCall) {
  struct Case {
    std::string_view what;
    Handler handler;
    std::string error;
  };
  // Turns a read into a handler that drops its result and answers `went on`. The expected texts
  // below then prove that the dispatcher puts the failed read in place of that answer. Generic,
  // because the reads return different types.
  auto ignoring = [](auto read) -> Handler {
    return [read](Call& c) -> Result<std::string> {
      (void)read(c);
      return answer("went on");
    };
  };
  const std::vector<Case> cases{
      {"an undeclared key", [](Call& c) -> Result<std::string> {
         // The payload does hold `note`, so it is the row, which declares `notes`, that makes this
         // read fail.
         auto v = c.arg<std::string>("note");
         if (!v) return fail(v.error());
         return answer(*v);
       },
       "command `save_birthdate` reads `note`, which it does not declare"},
      {"a required key as optional", [](Call& c) -> Result<std::string> {
         // `date` is present and a string; the mismatch with the declaration alone is enough to
         // fail.
         auto v = c.opt<std::string>("date");
         if (!v) return fail(v.error());
         return answer(v->value_or("none"));
       },
       "command `save_birthdate` reads `date` as optional, but declares it required"},
      {"an optional key as required", ignoring([](Call& c) { return c.arg<std::string>("notes"); }),
       "command `save_birthdate` reads `notes` as required, but declares it optional"},
      {"an optional key through any", ignoring([](Call& c) { return c.any("notes"); }),
       "command `save_birthdate` reads `notes` as required, but declares it optional"},
      {"the handle as a key", ignoring([](Call& c) { return c.arg<std::string>("app"); }),
       "command `save_birthdate` reads `app` as required, but declares it the application handle"},
      {"an undeclared state", ignoring([](Call& c) { return c.state<Journal>("journalService"); }),
       "command `save_birthdate` reads `journalService`, which it does not declare"},
      {"an undeclared key among several", ignoring([](Call& c) {
         // A combined read is checked key by key: `date` is declared, so the error names `note`.
         return c.read(Arg<std::string>{"date"}, Opt<std::string>{"note"});
       }),
       "command `save_birthdate` reads `note`, which it does not declare"},
      {"a second misread after the first", ignoring([](Call& c) {
         (void)c.opt<int>("limit");
         // Both reads are undeclared, but the answer names `limit`: the first misread is kept and
         // a later one does not replace it.
         return c.arg<int>("count");
       }),
       "command `save_birthdate` reads `limit`, which it does not declare"},
  };
  for (const auto& c : cases) {
    // A name can be bound once per dispatcher, so each case gets its own. This also leaves the
    // name free in the fixture's room for the check after the loop.
    Dispatcher fresh{app};
    Room declared{fresh, kAppShell};
    declared.sync("save_birthdate", {app_handle("app"), arg("date"), opt("notes")}, c.handler);
    // Carries `date`, `notes` and the undeclared `note`, so no case fails for want of a value.
    auto r = fresh.invoke("save_birthdate", obj({{"date", "2000-01-01"}, {"notes", "n"}, {"note", "x"}}));
    ASSERT_FALSE(r.has_value()) << c.what << " answered " << *r;
    EXPECT_EQ(r.error().text(), c.error) << c.what;
  }
  // Reads as declared answer as before.
  room.async("save_birthdate", {app_handle("app"), arg("date"), opt("notes")}, [](Call& c) -> Result<std::string> {
    auto args = c.read(Arg<std::string>{"date"}, Opt<std::string>{"notes"});
    if (!args) return fail(args.error());
    auto& [date, notes] = *args;
    return answer(date + " " + notes.value_or("none"));
  });
  EXPECT_EQ(*call("save_birthdate", obj({{"date", "2000-01-01"}})), "\"2000-01-01 none\"");
}

// A row without parameters answers the same whatever the payload holds, even bytes that are not
// valid UTF-8.
TEST_F(DispatcherTest, CommandsWithoutJsonArgumentsIgnoreThePayload) {
  room.async("get_log_stats", {}, [](Call& c) -> Result<std::string> {
    // The first call below delivers bytes, yet the handler must not see a bytes payload.
    EXPECT_FALSE(c.payload().is_bytes());
    return answer(Json::object({{"total", 0}}));
  });
  EXPECT_EQ(*call("get_log_stats", Payload::bytes("\xff\xfe")), R"({"total":0})");
  EXPECT_EQ(*call("get_log_stats", obj(Json::object({{"extra", 1}}))), R"({"total":0})");
}

TEST_F(DispatcherTest, AnyTakesNullButNotAMissingKey) {
  room.async("save_workspace_config", {app_handle("app"), arg("config")}, [](Call& c) -> Result<std::string> {
    // `any` hands over the JSON value without asking for a type, so null is a value here, while
    // `arg<std::string>` refuses it. The key itself must still be present.
    auto v = c.any("config");
    if (!v) return fail(v.error());
    return answer(*v);
  });
  EXPECT_EQ(*call("save_workspace_config", obj(Json::object({{"config", nullptr}}))), "null");
  // Goes in as b, a and comes out as a, b: object keys are written in sorted order.
  EXPECT_EQ(*call("save_workspace_config", obj(Json::object({{"config", {{"b", 1}, {"a", 2}}}}))),
            R"({"a":2,"b":1})");
  EXPECT_EQ(call("save_workspace_config", obj(Json::object())).error().text(),
            "invalid args `config` for command `save_workspace_config`: command save_workspace_config missing "
            "required key config");
}

// State is looked up at the time of the call: the handlers are bound before a Journal exists, fail
// at first, and work once one is registered.
TEST_F(DispatcherTest, StateIsTakenByTypeAndFirstRegistrationWins) {
  room.async("get_journal_stats", {state("journalService")}, [](Call& c) -> Result<std::string> {
    auto j = c.state<Journal>("journalService");
    if (!j) return fail(j.error());
    // The result wraps a pointer to the shared Journal, hence the star before the arrow.
    return answer((*j)->entries);
  });
  auto r = call("get_journal_stats", {});
  EXPECT_EQ(r.error().text(),
            "state not managed for field `journalService` on command `get_journal_stats`: no state of this type is "
            "registered");
  room.async("get_recent_journal_entries", {state("journalService"), arg("limit")}, [](Call& c) -> Result<std::string> {
    // State and arguments can be read together, and the order given decides which failure is
    // reported.
    auto args = c.read(State<Journal>{"journalService"}, Arg<int>{"limit"});
    if (!args) return fail(args.error());
    auto& [j, limit] = *args;
    return answer(j->entries + limit);
  });
  // `limit` is supplied, so the missing state is the sole cause of the failure.
  EXPECT_EQ(call("get_recent_journal_entries", obj(Json::object({{"limit", 1}}))).error().text(),
            "state not managed for field `journalService` on command `get_recent_journal_entries`: no state of this type is "
            "registered");
  EXPECT_TRUE(app.manage(std::make_shared<Journal>(Journal{3})));
  // A second Journal is turned down with false and the first stays: the calls below see 3, not 9.
  EXPECT_FALSE(app.manage(std::make_shared<Journal>(Journal{9})));
  EXPECT_EQ(*call("get_journal_stats", {}), "3");
  // 3 entries from the registered Journal plus the limit of 1.
  EXPECT_EQ(*call("get_recent_journal_entries", obj(Json::object({{"limit", 1}}))), "4");
  // With the state in place the read gets as far as `limit`, which is now the first failure.
  EXPECT_EQ(call("get_recent_journal_entries", obj(Json::object())).error().text(),
            "invalid args `limit` for command `get_recent_journal_entries`: command get_recent_journal_entries missing required key "
            "limit");
}

// An exception from a handler must not escape `invoke`; it comes back as an error with the
// command's name or a serialization text.
TEST_F(DispatcherTest, ExceptionsBecomeErrorAnswers) {
  room.async("get_log_stats", {}, [](Call&) -> Result<std::string> { throw std::runtime_error("boom"); });
  // An int carries no message, so its error text ends at `failed`, with no colon or reason.
  room.sync("list_midi_ports", {}, [](Call&) -> Result<std::string> { throw 42; });
  // Throws the JSON library's own error type, which gets a different text from other exceptions.
  // The handler does not read `request`, so the empty object sent below is no problem.
  room.async("get_logs", {arg("request")}, [](Call&) -> Result<std::string> {
    throw json::Value::type_error::create(316, "invalid UTF-8 byte", nullptr);
  });
  EXPECT_EQ(call("get_log_stats", {}).error().text(), "command get_log_stats failed: boom");
  EXPECT_EQ(call("list_midi_ports", {}).error().text(), "command list_midi_ports failed");
  // Compares the beginning alone, as the rest of the text is not fixed by this test.
  EXPECT_TRUE(call("get_logs", obj(Json::object())).error().text().starts_with("failed to serialize the answer"));
}

// Two calls of one async command must be able to run at once, each answering through its own
// callback.
TEST_F(DispatcherTest, AsyncCallsOverlapAndAreAnsweredSeparately) {
  std::latch both_started(2);
  std::promise<void> release;
  auto released = release.get_future().share();
  // Captures the latch and the future by reference, so both calls must be finished before this
  // test returns.
  room.async("get_logs", {arg("request")}, [&](Call& c) -> Result<std::string> {
    auto id = c.arg<int>("request");
    if (!id) return fail(id.error());
    both_started.count_down();
    // Holds call 1 until the test releases it; call 2 passes straight through.
    if (*id == 1) released.wait();
    return answer(*id);
  });
  std::promise<std::string> first, second;
  d.dispatch("get_logs", obj({{"request", 1}}), [&](Result<std::string> r) { first.set_value(*r); });
  d.dispatch("get_logs", obj({{"request", 2}}), [&](Result<std::string> r) { second.set_value(*r); });
  // Would block forever if async calls ran one after another, because call 1 is released further
  // down.
  EXPECT_EQ(second.get_future().get(), "2");  // the later call finishes first
  // The answer to call 2 does not prove that call 1 has begun, so wait for both to have counted
  // down before releasing.
  both_started.wait();
  release.set_value();
  EXPECT_EQ(first.get_future().get(), "1");
}

// A sync command runs inside `dispatch`: handler and callback are both done when it returns.
TEST_F(DispatcherTest, SyncCommandsAnswerOnTheCallingThread) {
  auto caller = std::this_thread::get_id();
  room.sync("list_midi_ports", {}, [&](Call&) -> Result<std::string> {
    EXPECT_TRUE(std::this_thread::get_id() == caller);
    return answer(Json::array());
  });
  // A plain bool is enough, since it is checked right after `dispatch` without waiting.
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
  // Made ready by the test once `dispatch` has returned.
  std::shared_future<void> returned;
  // Not owned: the promise must outlive this object, which the test ensures by waiting for its
  // value.
  std::promise<std::thread::id>* released;
  // Runs when the last shared pointer to the witness goes, which marks the moment the payload is
  // let go.
  ~ReleaseWitness() {
    // The delivering thread skips the wait. It is the one that signals `returned`, after
    // `dispatch`, so waiting here would hold it up for the full 120 seconds.
    if (std::this_thread::get_id() != delivering &&
        returned.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
      ADD_FAILURE() << "the delivering thread had not returned";
    // Reports the thread even after a timeout, so the test gets its value and does not hang.
    released->set_value(std::this_thread::get_id());
  }
};

// A payload that a call does not take, or what is left of it once a
// synchronous handler is done, is let go off the thread that delivered the
// call (the event loop, for calls through a running instance): letting a
// long tree go costs time that grows with it.
TEST_F(DispatcherTest, PayloadsACallDoesNotTakeAreLetGoOffTheDeliveringThread) {
  room.async("get_log_stats", {}, [](Call&) -> Result<std::string> { return answer("stats"); });  // async, no arguments
  room.sync("get_project_root", {}, [](Call&) -> Result<std::string> { return answer("root"); });  // sync, no arguments
  // Returns its text directly instead of through `answer`, and the caller gets it unchanged:
  // false, without quotes.
  room.sync("is_tracking_active", {}, [](Call&) -> Result<std::string> { return std::string("false"); });
  room.sync("save_birthdate", {app_handle("app"), arg("date")}, [](Call& c) -> Result<std::string> {  // sync, reads `date`
    auto date = c.arg<std::string>("date");
    if (!date) return fail(date.error());
    return answer(*date);
  });
  // An array of 10,000 zeros, a payload large enough to stand for the long trees meant above.
  const Json zeros(std::vector<int>(10'000, 0));
  struct Case {
    std::string_view name;
    Json payload;
    // Also the expected return of `dispatch`: a value means true, none means false.
    std::optional<std::string> answer;  // none: not handled
  };
  const std::vector<Case> cases{
      {"get_log_stats", zeros, "\"stats\""},
      {"get_project_root", zeros, "\"root\""},
      {"save_birthdate", {{"date", "2000-01-01"}, {"notes", zeros}}, "\"2000-01-01\""},
      {"is_tracking_active", zeros, "false"},
      {"no_such_command", zeros, std::nullopt},
      {"get_logs", zeros, std::nullopt},  // declared by no row here
  };
  for (const auto& c : cases) {
    std::promise<void> dispatched;
    std::promise<std::thread::id> released;
    // Copies the case's JSON, so the tree being let go belongs to this call alone.
    auto payload = Payload::json(c.payload);
    // From here the payload carries the witness, and the move into `dispatch` leaves the test
    // without a hold on it.
    payload.tie(std::make_shared<ReleaseWitness>(std::this_thread::get_id(), dispatched.get_future().share(), &released));
    std::promise<Result<std::string>> answered;
    const bool handled =
        d.dispatch(c.name, std::move(payload), [&](Result<std::string> r) { answered.set_value(std::move(r)); });
    // Has to come after `dispatch` and before the wait below: a witness on another thread is
    // waiting for exactly this signal.
    dispatched.set_value();
    auto by = released.get_future();
    // Waits with a limit, so a payload that is kept fails the test with the command's name instead
    // of hanging it.
    ASSERT_EQ(by.wait_for(std::chrono::seconds(120)), std::future_status::ready) << c.name << ": never let go";
    // Applies to unhandled names too: refusing a call must not free its payload on the delivering
    // thread.
    EXPECT_NE(by.get(), std::this_thread::get_id()) << c.name;
    EXPECT_EQ(handled, c.answer.has_value()) << c.name;
    // Without a handler the callback does not run, and waiting for `answered` would then never
    // end.
    if (handled) {
      EXPECT_EQ(answered.get_future().get().value_or("failed"), *c.answer) << c.name;
    }
  }
}

// The app starts with a window named `main` of a fixed title and size, and other names give null.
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
  // The list matches exactly, so reading the title and size above added nothing to it.
  EXPECT_EQ(w.actions(), (std::vector<std::string>{"focus", "show", "unminimize"}));
}

}  // namespace
