// The system opener hands the address to xdg-open as one argument, with a
// time limit, and turns a failed run into a text; the setting picks the
// recording opener.
#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "platform/opener/opener.h"

using namespace halvo;

namespace {

TEST(SystemOpener, RunsXdgOpenWithTheAddressAsOneArgument) {
  process::FakeRunner runner;
  opener::SystemOpener o(runner, std::chrono::seconds(5));
  ASSERT_TRUE(o.open("https://example.org/a b?c=1;rm -rf /"));
  auto calls = runner.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, "xdg-open");
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"https://example.org/a b?c=1;rm -rf /"});
  EXPECT_EQ(calls[0].timeout, std::chrono::milliseconds(5000));
}

TEST(SystemOpener, FailuresNameTheCause) {
  struct Case {
    Result<process::Outcome> outcome;
    std::string error;
  };
  process::Outcome timed_out;
  timed_out.timed_out = true;
  const std::vector<Case> cases{
      {process::exited(4, "", "  no method available for opening 'x'\n"),
       "xdg-open failed (exit code 4): no method available for opening 'x'"},
      {process::exited(1), "xdg-open failed (exit code 1)"},
      {timed_out, "xdg-open failed (timed out)"},
      {fail(std::string("Program not found: xdg-open")), "Program not found: xdg-open"},
  };
  for (const auto& c : cases) {
    process::FakeRunner runner([&](const process::Command&) { return c.outcome; });
    auto r = opener::SystemOpener(runner).open("https://x.org");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
  }
}

TEST(ProcessOpener, TheSettingChoosesTheRecordingOpener) {
  {
    env::ScopedOverride chosen("HALVO_OPENER", "record");
    EXPECT_EQ(&opener::process_opener(), &opener::recording_opener());
  }
  env::ScopedOverride unset("HALVO_OPENER", std::nullopt);
  EXPECT_NE(&opener::process_opener(), &opener::recording_opener());
  EXPECT_NE(dynamic_cast<opener::SystemOpener*>(&opener::process_opener()), nullptr);
}

}  // namespace
