/*
 * Tries the test commands in order until one exits with 0 and turns what happened into the "Tests"
 * result. The loop hands each command to run_test_command, logs the captured output in pieces and
 * keeps two facts: whether a run passed and the last exit code seen. After the loop these two
 * choose between a pass, a failure with its exit code and a failure without one.
 */
#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "domains/admin/git/release/checks/checks.h"
#include "domains/admin/git/release/checks/test_runner.h"
#include "domains/logging/log.h"
#include "platform/env/seconds_setting.h"
#include "platform/process/tool_output.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

constexpr std::string_view kTestDomain = "admin";
const log::Origin kCheck{.module = "release-validation"};

struct TestCommand {
  std::string program;
  std::vector<std::string> args;
  std::optional<std::string> working_dir;
};

// Used for the log text; the child gets its arguments as separate strings. An empty list gives
// "[]".
std::string list_notation(const std::vector<std::string>& args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + text::debug_quote(args[i]);
  return out + "]";
}

// "600s", or "250ms" for a limit that is no whole number of seconds.
std::string limit_text(std::chrono::milliseconds limit) {
  // 1500 ms leaves a remainder of 500 and prints as "1500ms", so no fraction of a second is
  // dropped.
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + "s";
  return std::to_string(limit.count()) + "ms";
}

// One stream: its size, a preview of the first 10 lines and every line in
// chunks of 20, so no entry carries more than 20 lines of output.
void log_stream(std::string_view label, const std::string& component, const std::string& bytes) {
  // A silent stream leaves no entry, not even a size line.
  if (bytes.empty()) return;
  const log::Origin origin{.module = component};
  // The line and byte counts below are those of the decoded text, not of the raw `bytes`.
  const auto decoded = process::tool_text(bytes);
  const auto lines = text::split(decoded, "\n");
  const auto n = lines.size();
  log::debug(kTestDomain, origin,
             std::string(label) + ": " + std::to_string(n) + " lines, " + std::to_string(decoded.size()) + " bytes");
  // Joins the half-open range from `from` up to but not including `to`; equal bounds give an empty
  // string. Callers must keep `to` within `n`, since the index is not checked.
  auto join = [&](std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += (i > from ? "\n" : "") + lines[i];
    return out;
  };
  log::debug(kTestDomain, origin, fmt::format("{} Preview (first 10 lines):\n{}", label, join(0, std::min<std::size_t>(n, 10))));
  // Rounds up so that a partial last chunk is kept: 45 lines give (45 + 19) / 20 = 3 chunks,
  // covering indices 0-19, 20-39 and 40-44. The std::min in the loop clips the last one from 60 to
  // 45.
  const auto chunks = (n + 19) / 20;
  for (std::size_t k = 0; k < chunks; ++k)
    log::debug(kTestDomain, origin,
               std::string(label) + " Chunk " + std::to_string(k + 1) + "/" + std::to_string(chunks) + ":\n" +
                   join(k * 20, std::min(n, (k + 1) * 20)));
}

// The flag is appended straight to `prefix`, so the prefix has to end in "passed=" for the line to
// read well.
std::string summary(std::string_view prefix, const ValidationResult& r) {
  return std::string(prefix) + (r.passed ? "true" : "false") + ", check_name='" + r.check_name +
         "', errors=" + std::to_string(r.errors.size()) + ", warnings=" + std::to_string(r.warnings.size());
}

}  // namespace

// Ten minutes per run unless HALVO_RELEASE_TEST_TIMEOUT_SECS gives another
// whole number of seconds.
std::chrono::milliseconds default_test_time_limit(const Outside& outside) {
  return env::seconds_setting(outside.setting(), "HALVO_RELEASE_TEST_TIMEOUT_SECS", std::chrono::seconds(600));
}

ValidationResult run_test_check(const Outside& outside, std::optional<std::chrono::milliseconds> given) {
  // The argument of value_or is evaluated first, so the setting is read even when the caller gives
  // a limit.
  const auto limit = given.value_or(default_test_time_limit(outside));
  ValidationResult result;
  result.check_name = "Tests";
  log::info(kTestDomain, kCheck, "Starting test validation");
  log::info(kTestDomain, kCheck, "🔍 CRITICAL: validate_tests function called - this should appear!");
  // The commands are alternatives: an exit code of 0 ends the loop, and "src-vessa" gets its turn
  // when the first run did not pass.
  const std::vector<TestCommand> commands{{"cargo", {"test"}, std::nullopt}, {"cargo", {"test"}, "src-vessa"}};
  log::debug(kTestDomain, kCheck, "Will try " + std::to_string(commands.size()) + " test commands");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  bool passed = false;
  // Stays empty until a run ends with an exit code, and a later time-out or launch error does not
  // clear it. If the first run exits with 101 and the second times out, the final issue reports
  // 101.
  std::optional<int> last_exit;
  for (const auto& c : commands) {
    log::debug(kTestDomain, kCheck, "Attempting test command: " + c.program + " " + list_notation(c.args));
    log::debug(kTestDomain, kCheck, "About to execute command");
    // The limit applies to each command separately, so with 600 s the two runs together may take
    // 1200 s.
    auto run = run_test_command(outside, c.program, c.args, c.working_dir, limit);
    log::debug(kTestDomain, kCheck, "Command executed (or timed out), checking result");
    // An error here means the child could not be started; a failing test run arrives as an outcome
    // instead. The next command is still tried.
    if (!run) {
      log::warn(kTestDomain, kCheck, "Test command failed: " + c.program + " - " + run.error().text());
      log::warn(kTestDomain, kCheck, "Command execution failed: " + run.error().text());
      continue;
    }
    // Tested before the exit code, so a run that was cut short is not judged by one. Its partial
    // output is not logged.
    if (run->timed_out) {
      // The runner has killed the command's whole process group.
      log::warn(kTestDomain, kCheck, "Test command timed out: " + c.program);
      log::warn(kTestDomain, kCheck, "Command timed out after " + limit_text(limit) + ": " + c.program);
      continue;
    }
    log::debug(kTestDomain, kCheck, "Test command completed: " + c.program + " (status: " + run->describe() + ")");
    // Logged before the run is judged, so the output of a failed run or one ended by a signal is
    // in the log too.
    log_stream("STDOUT", "cargo-test-stdout", run->out);
    log_stream("STDERR", "cargo-test-stderr", run->err);
    if (!run->exit_code) {
      // Ended by a signal: no exit code to record, never a pass.
      log::warn(kTestDomain, kCheck, "❌ Tests failed (" + run->describe() + ")");
      passed = false;
      continue;
    }
    last_exit = *run->exit_code;
    log::info(kTestDomain, kCheck, "cargo test exit code: " + std::to_string(*last_exit));
    if (*last_exit == 0) {
      passed = true;
      log::info(kTestDomain, kCheck, "Tests passed using command: " + c.program);
      log::info(kTestDomain, kCheck, "✅ Tests passed (exit code 0)");
      break;
    }
    passed = false;
    log::warn(kTestDomain, kCheck, "❌ Tests failed (exit code " + std::to_string(*last_exit) + ")");
  }

  if (passed) {
    result.passed = true;
    log::info(kTestDomain, kCheck, "✅ Setting result.passed = true");
    log::info(kTestDomain, kCheck, "Test validation completed successfully");
    log::debug(kTestDomain, kCheck, summary("✅ SUCCESS: Returning result: passed=", result));
  } else {
    result.passed = false;
    // An exit code present here is not 0, because 0 would have set `passed` and left the loop.
    // Without one, no run got as far as returning a code, and the message says so instead of
    // quoting a number.
    const bool ran = last_exit.has_value();
    result.errors.push_back(
        {"tests_failed", IssueSeverity::Error,
         ran ? "Tests failed (exit code " + std::to_string(*last_exit) + ")" : "Tests could not be executed",
         ran ? "At least one test failed or compilation error occurred"
             : "Command did not return an exit code (timeout or launch error)",
         std::nullopt, std::nullopt, "Run `cargo test` manually to see details"});
  }
  log::info(kTestDomain, kCheck, summary("🔍 FINAL RESULT: passed=", result));
  return result;
}

}  // namespace halvo::release
