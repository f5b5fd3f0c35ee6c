// The matchers of Result and Status and ASSERT_OK_AND_ASSIGN: what each accepts,
// what a failed expectation shows of the error or the value that came instead.
#include "testkit/result_matchers.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/result.h"
#include "testkit/assign_or_fail.h"

namespace halvo::test {
namespace {

using ::testing::_;
using ::testing::HasSubstr;
using ::testing::Matches;
using ::testing::StartsWith;
using Text = Result<std::string>;

// Each row holds the answer of a matcher that has already run, next to the answer expected.
// Running them through Matches() gives a plain bool, so rows that must not match can be tested
// without failing the test.
TEST(TestResultMatchers, WhatEachAccepts) {
  // The text "null" is a value like any other string; IsOk() must not take it for an absent
  // result.
  const Text answer = std::string("null");
  // An error made from text alone has the kind Other, which the row "a plain text" relies on.
  const Text refused = fail("Unknown category: x");
  // A Status built without arguments means success. It carries no value, so the error matchers
  // have to refuse it without a text to look at.
  const Status done;
  const Status broken = fail("disk full");
  // This error has both a kind and a text, so the last rows can change one of them at a time and
  // see that HasError with two arguments needs both to fit.
  const Text missing = fail(ErrorKind::NotFound, "Plan not found: p1");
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
      {"HasErrorKind, that kind", Matches(HasErrorKind(ErrorKind::NotFound))(missing), true},
      {"HasErrorKind, another kind", Matches(HasErrorKind(ErrorKind::Io))(missing), false},
      {"HasErrorKind, a plain text", Matches(HasErrorKind(ErrorKind::Other))(refused), true},
      {"HasErrorKind, a value", Matches(HasErrorKind(ErrorKind::Other))(answer), false},
      {"HasErrorKind, success", Matches(HasErrorKind(ErrorKind::Other))(done), false},
      {"HasError, kind and text", Matches(HasError(ErrorKind::NotFound, "Plan not found: p1"))(missing), true},
      {"HasError, kind and another text", Matches(HasError(ErrorKind::NotFound, "x"))(missing), false},
      {"HasError, text and another kind", Matches(HasError(ErrorKind::Io, "Plan not found: p1"))(missing), false},
  };
  // The loop goes on after a wrong row, and the streamed label names the row, since all rows fail
  // at this same line.
  for (const auto& c : cases) EXPECT_EQ(c.matched, c.expected) << c.what;
}

TEST(TestResultMatchers, DescriptionsAndPrintedResults) {
  using ::testing::DescribeMatcher;
  // The second argument of DescribeMatcher asks for the negated wording, the one shown when a
  // Not() around the matcher fails.
  EXPECT_EQ(DescribeMatcher<Text>(IsOk()), "is not an error");
  EXPECT_EQ(DescribeMatcher<Text>(IsOk(), true), "is an error");
  EXPECT_EQ(DescribeMatcher<Text>(IsOkAndHolds("null")), R"(is a value that is equal to "null")");
  // The negation has two parts because the matcher can fail in two ways: there is an error, or
  // there is a value that the inner matcher refuses.
  EXPECT_EQ(DescribeMatcher<Text>(IsOkAndHolds("null"), true), R"(is an error or a value that isn't equal to "null")");
  EXPECT_EQ(DescribeMatcher<Text>(HasError(StartsWith("Git"))), R"(is an error that starts with "Git")");
  // The result type is Status here, and the wording still speaks of a value, the same as for a
  // Result with one.
  EXPECT_EQ(DescribeMatcher<Status>(HasError("x"), true), R"(is a value or an error that isn't equal to "x")");
  EXPECT_EQ(DescribeMatcher<Text>(HasErrorKind(ErrorKind::NotFound)), "is an error of kind NotFound");
  EXPECT_EQ(DescribeMatcher<Text>(HasErrorKind(ErrorKind::NotFound), true),
            "is a value or an error of another kind than NotFound");

  // What a match explains of what came.
  auto explained = [](const auto& matcher, const auto& r) {
    ::testing::StringMatchResultListener listener;
    ::testing::ExplainMatchResult(matcher, r, &listener);
    // The listener gathers what the matcher writes whether it matched or not, so rows with a match
    // and rows without one can use the same helper.
    return listener.str();
  };
  struct Case {
    const char* what;
    std::string explained, expected;
  } cases[] = {
      {"IsOk, a value", explained(IsOk(), Text("null")), R"(which is a value "null")"},
      {"IsOk, an error", explained(IsOk(), Text(fail("no"))), R"(which is an error "no")"},
      {"IsOk, success", explained(IsOk(), Status()), "which is success"},
      {"IsOk, a failed Status", explained(IsOk(), Status(fail("disk full"))), R"(which is an error "disk full")"},
      {"IsOkAndHolds, a number", explained(IsOkAndHolds(::testing::Gt(9)), Result<int>(7)), "which is a value 7"},
      {"HasError, a value", explained(HasError(_), Text("null")), R"(which is a value "null")"},
      {"HasError, another text", explained(HasError(StartsWith("x")), Text(fail("no"))), R"(which is an error "no")"},
      {"HasErrorKind, another kind", explained(HasErrorKind(ErrorKind::Io), Text(fail(ErrorKind::NotFound, "no"))),
       R"(which is an error "no" (NotFound))"},
  };
  // The kind is added in brackets for HasErrorKind, as in "no" (NotFound), while HasError and IsOk
  // show the text alone.
  for (const auto& c : cases) EXPECT_EQ(c.explained, c.expected) << c.what;
}

// A test that goes on with a Result's value takes it, or stops where it is an error.
Result<int> parsed(const std::string& text) {
  // The empty text is the one input that fails; otherwise the length is the value, so "ab" gives 2
  // and "cde" gives 3.
  if (text.empty()) return fail("empty text");
  return static_cast<int>(text.size());
}

// The function returns void and hands its result back through sum, because a fatal assertion
// leaves the function by a plain return.
void take_two(const std::string& first, const std::string& second, int& sum) {
  // The first argument is a whole declaration, so the name stays in scope for the lines after it.
  // The two uses declare a const and a plain int, and both must be possible in one function.
  ASSERT_OK_AND_ASSIGN(const int a, parsed(first));
  ASSERT_OK_AND_ASSIGN(int b, parsed(second));
  // This is reached when both values are there; otherwise sum keeps what the caller put in.
  sum = a + b;
}

TEST(TestResultMatchers, AssignOrFailTakesTheValueOrStopsWithTheError) {
  int sum = 0;
  // The lengths 2 and 3 add up to 5.
  take_two("ab", "cde", sum);
  EXPECT_EQ(sum, 5);

  ::testing::TestPartResultArray failures;
  // The sum is set back to 0, or the 5 of the first call would hide whether the second call wrote
  // to it.
  sum = 0;
  {
    ::testing::ScopedFakeTestPartResultReporter catching(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // The first text is good and the second empty, so the stop happens in the second assignment,
    // after a has been taken.
    take_two("ab", "", sum);
  }
  EXPECT_EQ(sum, 0);  // stopped before the sum
  ASSERT_EQ(failures.size(), 1);
  // The failure must be a fatal one, since that is what ends take_two(), and its message names the
  // failing expression together with its error.
  EXPECT_TRUE(failures.GetTestPartResult(0).fatally_failed());
  EXPECT_THAT(failures.GetTestPartResult(0).message(), HasSubstr(R"(parsed(second) gave error "empty text")"));
}

// The lines a failed expectation writes: what was expected, then what came,
// then what the test streams after it.
TEST(TestResultMatchers, AFailedExpectationShowsWhatCame) {
  const Text refused = fail("Unknown category: x");
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter catching(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // These four expectations are meant to fail. They are non-fatal, so each one runs, and their
    // order gives the indexes used below; the text streamed here must end up in the first message.
    EXPECT_THAT(refused, IsOk()) << "case 3";
    EXPECT_THAT(refused, IsOkAndHolds("null"));
    EXPECT_THAT(Text("null"), HasError(_));
    EXPECT_THAT(Text("nil"), IsOkAndHolds("null"));
  }
  // Reading a result by an index that is not there would end the whole program, so the count is
  // asserted first.
  ASSERT_EQ(failures.size(), 4);
  const std::string first = failures.GetTestPartResult(0).message();
  EXPECT_THAT(first, StartsWith("Value of: refused\nExpected: is not an error\n  Actual: "));
  // The start and the end of the message are compared separately. The printed form of the Result
  // itself stands between them and is left open.
  EXPECT_THAT(first, ::testing::EndsWith(", which is an error \"Unknown category: x\"\ncase 3"));
  EXPECT_THAT(failures.GetTestPartResult(1).message(), HasSubstr("which is an error \"Unknown category: x\""));
  EXPECT_THAT(failures.GetTestPartResult(2).message(), HasSubstr("which is a value \"null\""));
  // Here the Result is a value but the wrong one, so the message has to show the value that came
  // and not speak of an error.
  EXPECT_THAT(failures.GetTestPartResult(3).message(), HasSubstr("which is a value \"nil\""));
}

}  // namespace
}  // namespace halvo::test
