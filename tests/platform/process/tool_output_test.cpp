#include "platform/process/tool_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/env/env.h"
#include "testkit/temp.h"

namespace {

using namespace halvo::process;

TEST(ToolText, DecodesThenRemovesTerminalEscapes) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain\r\nline\n", "plain\r\nline\n"},
      {"\x1b[1mnpm\x1b[22m \x1b[31merror\x1b[39m code E404\n", "npm error code E404\n"},
      {"\x1b[2K\x1b[1G\x1b[31merror\x1b[39m x", "error x"},
      // A link (OSC 8) keeps its visible text.
      {"see \x1b]8;;https://example.invalid\x1b\\docs\x1b]8;;\x1b\\ now", "see docs now"},
      // Invalid UTF-8 becomes U+FFFD; an escape cut at the end goes.
      {"caf\xe9 \x1b[3", "caf\xEF\xBF\xBD "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_text(c.bytes), c.text) << c.bytes;
}

// The reason a failed run gives: standard error first, else standard output, else how it ended.
TEST(FailureReason, NeverEmpty) {
  const struct {
    const char* what;
    Outcome outcome;
    std::string text;
  } cases[] = {
      {"standard error", {.exit_code = 1, .out = "progress\n", .err = "npm error code E404\n"},
       "npm error code E404\n"},
      {"a refusal on standard output",
       {.exit_code = 1,
        .out = "\xE2\x80\x89\x1b[31mERR_PNPM_CANNOT_REMOVE_MISSING_DEPS\x1b[39m no such dependency found\n"},
       "\xE2\x80\x89" "ERR_PNPM_CANNOT_REMOVE_MISSING_DEPS no such dependency found\n"},
      {"blank standard error", {.exit_code = 2, .out = "refused\n", .err = " \n"}, "refused\n"},
      {"nothing written", {.exit_code = 1}, "exit code 1"},
      {"only blanks written", {.exit_code = 3, .out = "\n", .err = "\t"}, "exit code 3"},
      {"a signal", {.signal = 9}, "killed by signal 9"},
      {"the time limit, nothing written", {.signal = 9, .timed_out = true}, "timed out"},
      {"the time limit after a line", {.signal = 9, .timed_out = true, .out = "fetching\n"}, "fetching\n\n(timed out)"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_reason(c.outcome), c.text) << c.what;
}

// What a run said, whatever its end: empty where it wrote nothing but blanks, where
// failure_reason tells how the run ended instead.
TEST(ToolSaid, ErrorElseOutputElseNothing) {
  const struct {
    const char* what;
    Outcome outcome;
    std::string said;
  } cases[] = {
      {"standard error", {.exit_code = 1, .out = "progress\n", .err = "fatal: not a git repository\n"},
       "fatal: not a git repository\n"},
      {"only escapes on standard error", {.exit_code = 1, .out = "nothing to commit\n", .err = "\x1b[31m\x1b[39m\n"},
       "nothing to commit\n"},
      {"nothing written", {.exit_code = 1}, ""},
      {"only blanks written", {.exit_code = 3, .out = "\n", .err = "\t"}, ""},
      {"the time limit, nothing written", {.signal = 9, .timed_out = true}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_said(c.outcome), c.said) << c.what;
}

// What the child sees: the pinned values, not the user's colour forcing, and the
// command's own settings untouched.
TEST(PinToolOutput, TheChildGetsThePlainSettingsAndKeepsTheCommandsOwn) {
  halvo::env::ScopedOverride force{"FORCE_COLOR", "1"};
  halvo::env::ScopedOverride clicolor{"CLICOLOR_FORCE", "1"};
  halvo::env::ScopedOverride verbose{"CARGO_TERM_VERBOSE", "true"};
  auto c = shell_command(
      "echo \"$NO_COLOR|$FORCE_COLOR|${CLICOLOR_FORCE-unset}|$npm_config_color|$npm_config_loglevel|"
      "$CARGO_TERM_COLOR|$CARGO_TERM_VERBOSE|$CARGO_TERM_QUIET|$CARGO_TERM_PROGRESS_WHEN|$npm_config_registry\"");
  c.env_set["npm_config_registry"] = "http://127.0.0.1:9/";
  pin_tool_output(c);
  auto r = system_runner().run(c);
  ASSERT_TRUE(r && r->success()) << (r ? r->err : r.error().text());
  EXPECT_EQ(r->out, "1|0|unset|false|notice|never|false|false|never|http://127.0.0.1:9/\n");
}

// The .yarnrc that keeps yarn 1's output plain: written where it is missing
// or has been changed, named for the child; where it cannot be written the
// command is left as it was.
TEST(PinYarnClassicOutput, NamesItsFileWrittenWhereMissingOrChanged) {
  halvo::test::TempDir dir{"halvo-yarnrc"};
  const auto folder = dir.path() / "cache";
  const auto rc = folder / "plain.yarnrc";
  auto contents = [&] {
    std::ifstream in(rc);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  for (const char* before : {"", "--json true\n"}) {
    if (*before) std::ofstream(rc) << before;
    Command c{.program = "yarn"};
    ASSERT_TRUE(pin_yarn_classic_output(c, folder)) << before;
    EXPECT_EQ(c.env_set["YARN_CONFIG"], rc.string());
    EXPECT_EQ(contents(), "--json false\n") << before;
  }

  dir.write("blocked", "a file where the folder should be");
  Command c{.program = "yarn"};
  EXPECT_FALSE(pin_yarn_classic_output(c, dir.path() / "blocked"));
  EXPECT_TRUE(c.env_set.empty());
}

}  // namespace
