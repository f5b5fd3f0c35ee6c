#pragma once
// An application and a dispatcher for tests that call commands by name, as
// the bridge does: the test names the areas to bind and passes each call's
// arguments as JSON.
//   test::CommandHarness commands{register_commit_type_commands};
//   EXPECT_EQ(commands.ok("get_commit_type_categories"), R"(["feature", ...])");
//   EXPECT_EQ(commands.error("get_commit_types_by_category", {{"category", "x"}}), "Unknown category: x");
// An area that needs more than the dispatcher is bound through a lambda,
//   test::CommandHarness commands{[this](shell::Dispatcher& d) { register_gap_commands(d, clock_, cell_); }};
// A room built with the outside world (`register_tuya_commands(d, outside)`)
// is given test::outside() (fixed settings, refused HTTP, a test clock, the
// real runner) when named alone, and a room that keeps data in the database
// (`register_aggregated_commands(d, outside)`, a db::Outside) that with the
// process's pool cell, where test::use_test_pg_pool() puts the test pool; a
// test that hands it other parts binds it through a lambda with an Outside of
// its own, or names them when it makes the harness:
//   test::CommandHarness commands{test::loopback_outside(settings), {register_roadmap_commands}};
// state the commands look up is put into app() by the test, and a test that
// needs the dispatcher's other roads has it in dispatcher(). start() sends a
// call without waiting for it, for tests that do something while it runs.
// ok() and error() count the other outcome as a failure of the test at the
// line that called them, naming the command and its error or answer, and then
// answer "" (ok_json() null), so the test goes on to its next expectation.
#include <concepts>
#include <functional>
#include <future>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/outside/outside.h"
#include "platform/shell/app.h"
#include "platform/shell/dispatcher.h"
#include "support/json/value.h"
#include "support/result.h"
#include "testkit/db_outside.h"
#include "testkit/outside.h"

namespace halvo::test {

class CommandHarness {
 public:
  // Binds one area's commands on the dispatcher: a function of the
  // dispatcher, or of the dispatcher and the outside world.
  class Area {
   public:
    template <class F>
      requires std::invocable<F&, shell::Dispatcher&>
    Area(F f) : bind_([f](shell::Dispatcher& d, const Outside&) mutable { f(d); }) {}  // NOLINT: implicit on purpose
    template <class F>
      requires(!std::invocable<F&, shell::Dispatcher&> && std::invocable<F&, shell::Dispatcher&, const Outside&>)
    Area(F f) : bind_(std::move(f)) {}  // NOLINT: implicit on purpose
    template <class F>
      requires(!std::invocable<F&, shell::Dispatcher&> && !std::invocable<F&, shell::Dispatcher&, const Outside&> &&
               std::invocable<F&, shell::Dispatcher&, const db::Outside&>)
    Area(F f)  // NOLINT: implicit on purpose
        : bind_([f](shell::Dispatcher& d, const Outside& o) mutable { f(d, db_outside(o)); }) {}
    void operator()(shell::Dispatcher& d, const Outside& outside) const { bind_(d, outside); }

   private:
    std::function<void(shell::Dispatcher&, const Outside&)> bind_;
  };

  // Binds the areas in the order given, built with test::outside() or `outside`.
  CommandHarness(std::initializer_list<Area> areas = {});
  CommandHarness(const Outside& outside, std::initializer_list<Area> areas);
  CommandHarness(const CommandHarness&) = delete;
  CommandHarness& operator=(const CommandHarness&) = delete;

  // Binds one more area.
  void bind(const Area& area) { area(dispatcher_, outside_); }

  shell::App& app() { return app_; }
  shell::Dispatcher& dispatcher() { return dispatcher_; }

  // The command's answer or its error, as the dispatcher gives them.
  Result<std::string> invoke(std::string_view name, json::Value args = json::Value::object());
  // invoke() without waiting: the future holds the answer once the command
  // has given it.
  std::future<Result<std::string>> start(std::string_view name, json::Value args = json::Value::object());
  // The answer of a call that is to succeed.
  std::string ok(std::string_view name, json::Value args = json::Value::object(),
                 std::source_location caller = std::source_location::current());
  // The error of a call that is to fail.
  std::string error(std::string_view name, json::Value args = json::Value::object(),
                    std::source_location caller = std::source_location::current());
  // ok() parsed; a json::OrderedValue keeps the answer's order of keys.
  template <class Json = json::Value>
  Json ok_json(std::string_view name, json::Value args = json::Value::object(),
               std::source_location caller = std::source_location::current()) {
    const std::string text = ok(name, std::move(args), caller);
    return text.empty() ? Json() : Json::parse(text);
  }

 private:
  Outside outside_ = test::outside();
  shell::App app_;
  shell::Dispatcher dispatcher_{app_};
};

}  // namespace halvo::test
