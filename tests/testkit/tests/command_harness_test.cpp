// The command harness: the areas it binds, both roads of a call (answered on
// the caller's thread or on a worker, waited for or started), and how ok() and
// error() report the other outcome at the test's own line.
#include "testkit/command_harness.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "testkit/result_matchers.h"

namespace halvo::test {
namespace {

using ::testing::HasSubstr;

// Two commands declared with stand-ins: `get_birthdate` answers on the
// caller's thread, `format_bytes` on a worker and refuses a negative count.
void bind_stand_ins(shell::Dispatcher& d) {
  // Both commands go into one room under the app shell's name, and each states the parameters it
  // takes: an app handle for the first, a named argument for the second.
  shell::Room stand_ins(d, shell::kAppShell);
  using namespace shell::params;
  // The answer is JSON text, not a parsed object, so one command can serve the tests that compare
  // the raw string and those that read it through ok_json().
  stand_ins.sync("get_birthdate", {app_handle("app")}, [](shell::Call&) -> Result<std::string> { return R"({"date":"1990-05-17","day":17})"; });
  stand_ins.async("format_bytes", {arg("bytes")}, [](shell::Call& call) -> Result<std::string> {
    auto bytes = call.arg<std::int64_t>("bytes");
    // A missing or unreadable count is passed on with its own error, so the test below can compare
    // the full argument message that the call layer wrote.
    if (!bytes) return fail(bytes.error());
    // Zero passes and is answered as "0"; -1 is refused with "negative: -1".
    if (*bytes < 0) return fail("negative: " + std::to_string(*bytes));
    return std::to_string(*bytes);
  });
}

// The failures that f reports on this thread, caught rather than counted.
template <class F>
std::vector<::testing::TestPartResult> failures_of(F&& f) {
  ::testing::TestPartResultArray caught;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
    // Failures are caught on the calling thread alone, so f has to report its failures there and
    // not from a thread it starts.
    f();
  }
  // The copy is made after the inner scope has ended, when the fake reporter is gone and failures
  // count against the real test again. The results leave in the order in which they were reported.
  std::vector<::testing::TestPartResult> out;
  for (int i = 0; i < caught.size(); ++i) out.push_back(caught.GetTestPartResult(i));
  return out;
}

TEST(TestCommandHarness, BindsTheAreasItIsGiven) {
  // A harness built without any area still takes calls: an unknown name comes back as an error
  // Result, which the test can match like any other refusal.
  CommandHarness none;
  EXPECT_THAT(none.invoke("get_birthdate"), HasError("command get_birthdate not found"));
  EXPECT_FALSE(none.dispatcher().is_bound("format_bytes"));

  CommandHarness commands{bind_stand_ins};
  EXPECT_THAT(commands.invoke("get_birthdate"), IsOkAndHolds(R"({"date":"1990-05-17","day":17})"));
  EXPECT_THAT(commands.invoke("format_bytes", {{"bytes", 10752}}), IsOkAndHolds("10752"));
  EXPECT_THAT(commands.invoke("format_bytes", {{"bytes", -1}}), HasError("negative: -1"));
  // The call without arguments fails while the handler fetches `bytes`, so its check for a
  // negative count is not reached.
  EXPECT_THAT(commands.invoke("format_bytes"), HasError("invalid args `bytes` for command `format_bytes`: command "
                                                       "format_bytes missing required key bytes"));
  EXPECT_EQ(&commands.dispatcher().app(), &commands.app());

  // Binding after construction has to give the same result as passing the area to the constructor.
  CommandHarness later;
  later.bind(bind_stand_ins);
  EXPECT_THAT(later.invoke("format_bytes", {{"bytes", 1}}), IsOkAndHolds("1"));
}

TEST(TestCommandHarness, OkAndErrorAnswerWhatTheCommandGave) {
  CommandHarness commands{bind_stand_ins};
  EXPECT_EQ(commands.ok("format_bytes", {{"bytes", 10}}), "10");
  EXPECT_EQ(commands.error("format_bytes", {{"bytes", -2}}), "negative: -2");
  EXPECT_EQ(commands.ok_json("get_birthdate")["day"], 17);
  // The ordered value keeps the keys as the command wrote them, so its first key can be compared
  // with the start of the text.
  auto ordered = commands.ok_json<json::OrderedValue>("get_birthdate");
  EXPECT_EQ(ordered.begin().key(), "date");
}

TEST(TestCommandHarness, StartedCallsAnswerThroughTheirFuture) {
  CommandHarness commands{bind_stand_ins};
  // All four calls are started before the first future is read, two for the worker, one for the
  // caller's thread and one for a name that nobody bound. Even the unbound name has to deliver its
  // error through the future.
  auto on_worker = commands.start("format_bytes", {{"bytes", 7}});
  auto refused = commands.start("format_bytes", {{"bytes", -7}});
  auto on_caller = commands.start("get_birthdate");
  auto unbound = commands.start("get_commit_types");
  EXPECT_THAT(on_worker.get(), IsOkAndHolds("7"));
  EXPECT_THAT(refused.get(), HasError("negative: -7"));
  EXPECT_THAT(on_caller.get(), IsOkAndHolds(R"({"date":"1990-05-17","day":17})"));
  EXPECT_THAT(unbound.get(), HasError("command get_commit_types not found"));
}

TEST(TestCommandHarness, TheOtherOutcomeFailsTheTestAtItsCaller) {
  CommandHarness commands{bind_stand_ins};
  // The three results start from "unset", so the empty and null values checked later prove that
  // the helpers returned something after failing.
  std::string answer = "unset";
  std::string refusal = "unset";
  json::Value parsed = "unset";
  int line = 0;
  auto failed = failures_of([&] {
    // The comma keeps __LINE__ and the first call on one source line. The next two calls must stay
    // on the two lines below it, one each, because the expected line numbers are line, line + 1
    // and line + 2.
    line = __LINE__, answer = commands.ok("format_bytes", {{"bytes", -1}});
    refusal = commands.error("format_bytes", {{"bytes", 3}});
    parsed = commands.ok_json("format_bytes", {{"bytes", -4}});
  });
  // This stops the test when the count differs, since the indexes 0 to 2 below would otherwise
  // reach past the end.
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(parsed.is_null());
  EXPECT_THAT(failed[0].message(), HasSubstr("format_bytes failed: negative: -1"));
  EXPECT_THAT(failed[1].message(), HasSubstr("format_bytes answered where it was to fail: 3"));
  EXPECT_THAT(failed[2].message(), HasSubstr("format_bytes failed: negative: -4"));
  // The helpers report without ending the test, and under this file's name, which shows that the
  // failure is placed at the caller and not inside the harness.
  for (const auto& f : failed) {
    EXPECT_TRUE(f.nonfatally_failed());
    EXPECT_STREQ(f.file_name(), __FILE__);
  }
  EXPECT_EQ(failed[0].line_number(), line);
  EXPECT_EQ(failed[1].line_number(), line + 1);
  EXPECT_EQ(failed[2].line_number(), line + 2);
}

}  // namespace
}  // namespace halvo::test
