// The matchers of Result and Status: what each accepts, what a failed
// expectation shows of the error or the value that came instead, and how a
// Result prints.
#include "testkit/result_matchers.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/result.h"

namespace halvo::test {
namespace {

using ::testing::_;
using ::testing::HasSubstr;
using ::testing::Matches;
using ::testing::StartsWith;
using Text = Result<std::string>;

TEST(TestResultMatchers, WhatEachAccepts) {
  const Text answer = std::string("null");
  const Text refused = fail("Unknown category: x");
  const Status done;
  const Status broken = fail("disk full");
  struct Case {
    const char* what;
    bool matched;
    bool expected;
  } cases[] = {
      {"IsOk, a value", Matches(IsOk())(answer), true},
      {"IsOk, an error", Matches(IsOk())(refused), false},
      {"IsOk, success", Matches(IsOk())(done), true},
      {"IsOk, a failed Status", Matches(IsOk())(broken), false},
      {"IsOkAndHolds, that value", Matches(IsOkAndHolds("null"))(answer), true},
      {"IsOkAndHolds, another value", Matches(IsOkAndHolds("true"))(answer), false},
      {"IsOkAndHolds, a matcher", Matches(IsOkAndHolds(StartsWith("nu")))(answer), true},
      {"IsOkAndHolds, an error", Matches(IsOkAndHolds(_))(refused), false},
      {"IsOkAndHolds, a number", Matches(IsOkAndHolds(::testing::Gt(2)))(Result<int>(3)), true},
      {"HasError, that text", Matches(HasError("Unknown category: x"))(refused), true},
      {"HasError, another text", Matches(HasError("Unknown category: y"))(refused), false},
      {"HasError, a matcher", Matches(HasError(HasSubstr("category")))(refused), true},
      {"HasError, a value", Matches(HasError(_))(answer), false},
      {"HasError, success", Matches(HasError(_))(done), false},
      {"HasError, a failed Status", Matches(HasError("disk full"))(broken), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.matched, c.expected) << c.what;
}

TEST(TestResultMatchers, DescriptionsAndPrintedResults) {
  using ::testing::DescribeMatcher;
  EXPECT_EQ(DescribeMatcher<Text>(IsOk()), "is not an error");
  EXPECT_EQ(DescribeMatcher<Text>(IsOk(), true), "is an error");
  EXPECT_EQ(DescribeMatcher<Text>(IsOkAndHolds("null")), R"(is a value that is equal to "null")");
  EXPECT_EQ(DescribeMatcher<Text>(IsOkAndHolds("null"), true), R"(is an error or a value that isn't equal to "null")");
  EXPECT_EQ(DescribeMatcher<Text>(HasError(StartsWith("Git"))), R"(is an error that starts with "Git")");
  EXPECT_EQ(DescribeMatcher<Status>(HasError("x"), true), R"(is a value or an error that isn't equal to "x")");

  EXPECT_EQ(::testing::PrintToString(Text("null")), R"(value "null")");
  EXPECT_EQ(::testing::PrintToString(Text(fail("no"))), R"(error "no")");
  EXPECT_EQ(::testing::PrintToString(Status()), "success");
  EXPECT_EQ(::testing::PrintToString(Status(fail("disk full"))), R"(error "disk full")");
  EXPECT_EQ(::testing::PrintToString(Result<int>(7)), "value 7");
}

// The lines a failed expectation writes: what was expected, then what came,
// then what the test streams after it.
TEST(TestResultMatchers, AFailedExpectationShowsWhatCame) {
  const Text refused = fail("Unknown category: x");
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter catching(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    EXPECT_THAT(refused, IsOk()) << "case 3";
    EXPECT_THAT(refused, IsOkAndHolds("null"));
    EXPECT_THAT(Text("null"), HasError(_));
    EXPECT_EQ(refused, "null");
  }
  ASSERT_EQ(failures.size(), 4);
  EXPECT_EQ(failures.GetTestPartResult(0).message(),
            std::string("Value of: refused\nExpected: is not an error\n  Actual: error \"Unknown category: x\"\ncase 3"));
  EXPECT_THAT(failures.GetTestPartResult(1).message(), HasSubstr("Actual: error \"Unknown category: x\""));
  EXPECT_THAT(failures.GetTestPartResult(2).message(), HasSubstr("Actual: value \"null\""));
  EXPECT_THAT(failures.GetTestPartResult(3).message(), HasSubstr("Which is: error \"Unknown category: x\""));
}

}  // namespace
}  // namespace halvo::test
