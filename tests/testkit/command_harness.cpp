/*
 * Runs commands through a real dispatcher and turns the results into what a test wants to see.
 * invoke() waits for the answer, start() hands back a future, and ok() and error() build on
 * invoke() and report the unwanted outcome at the caller's line.
 */
#include "testkit/command_harness.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "testkit/result_text.h"

namespace halvo::test {

CommandHarness::CommandHarness(std::initializer_list<Area> areas) {
  for (const auto& area : areas) bind(area);
}

CommandHarness::CommandHarness(const Outside& outside, std::initializer_list<Area> areas) : outside_(outside) {
  for (const auto& area : areas) bind(area);
}

Result<std::string> CommandHarness::invoke(std::string_view name, json::Value args) {
  return dispatcher_.invoke(name, shell::Payload::json(std::move(args)));
}

std::future<Result<std::string>> CommandHarness::start(std::string_view name, json::Value args) {
  // Shared with the callback, so the promise outlives start() when the answer comes later.
  auto answer = std::make_shared<std::promise<Result<std::string>>>();
  auto future = answer->get_future();
  // An unknown name is answered here, so the future cannot stay pending. A promise takes one
  // value, so this relies on dispatch() not running the callback when it returns false.
  if (!dispatcher_.dispatch(name, shell::Payload::json(std::move(args)),
                            [answer](Result<std::string> r) { answer->set_value(std::move(r)); }))
    answer->set_value(fail(shell::not_found_text(name)));
  return future;
}

std::string CommandHarness::ok(std::string_view name, json::Value args, std::source_location caller) {
  auto r = invoke(name, std::move(args));
  if (r) return std::move(*r);
  ADD_FAILURE_AT(caller.file_name(), static_cast<int>(caller.line())) << name << " failed: " << r.error();
  return {};
}

std::string CommandHarness::error(std::string_view name, json::Value args, std::source_location caller) {
  auto r = invoke(name, std::move(args));
  if (!r) return std::move(r.error()).text();
  ADD_FAILURE_AT(caller.file_name(), static_cast<int>(caller.line())) << name << " answered where it was to fail: " << *r;
  return {};
}

}  // namespace halvo::test
