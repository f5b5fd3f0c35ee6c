// An Error is its display text with a kind beside it: it reads, compares and
// formats as the text, and passing it on keeps the kind.
#include "support/result.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testkit/result_matchers.h"

namespace halvo {
namespace {

Result<int> missing() { return fail(ErrorKind::NotFound, "Plan not found: p1"); }
Result<int> found() { return 7; }
Status refused() { return fail(ErrorKind::InvalidArgument, "Invalid date: x"); }

Result<int> passed_by_fail() {
  auto r = missing();
  if (!r) return fail(r.error());
  return *r;
}
Result<int> passed_by_unexpected() {
  auto r = missing();
  if (!r) return std::unexpected(r.error());
  return *r;
}
Status tried_on_a_named_result() {
  HALVO_TRY(missing());
  return {};
}
Status tried_on_a_call() {
  HALVO_TRY(refused());
  return {};
}
Status none_empty(const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (n.empty()) return fail(ErrorKind::InvalidArgument, "A name is empty");
  return {};
}
Status tried_with_commas() {
  HALVO_TRY(none_empty({"a", ""}));
  return {};
}
Result<std::string> assigned(bool fine) {
  HALVO_ASSIGN_OR_RETURN(int n, fine ? found() : missing());
  return std::to_string(n + 1);
}
Result<int> assigned_to_an_existing_variable() {
  int n = 0;
  HALVO_ASSIGN_OR_RETURN(n, missing());
  return n;
}
Result<int> given_context() {
  auto r = missing();
  if (!r) return fail("Reading the plan: " + r.error());
  return *r;
}

TEST(ErrorPassedOn, KeepsItsKindAndText) {
  struct Case {
    const char* how;
    Error got;
    ErrorKind kind;
    std::string text;
  } cases[] = {
      {"fail(r.error())", passed_by_fail().error(), ErrorKind::NotFound, "Plan not found: p1"},
      {"std::unexpected(r.error())", passed_by_unexpected().error(), ErrorKind::NotFound,
       "Plan not found: p1"},
      {"HALVO_TRY on a named Result", tried_on_a_named_result().error(), ErrorKind::NotFound, "Plan not found: p1"},
      {"HALVO_TRY on a call", tried_on_a_call().error(), ErrorKind::InvalidArgument, "Invalid date: x"},
      {"HALVO_TRY on a call with commas in braces", tried_with_commas().error(), ErrorKind::InvalidArgument,
       "A name is empty"},
      {"HALVO_ASSIGN_OR_RETURN declaring", assigned(false).error(),
       ErrorKind::NotFound, "Plan not found: p1"},
      {"HALVO_ASSIGN_OR_RETURN into a variable", assigned_to_an_existing_variable().error(),
       ErrorKind::NotFound, "Plan not found: p1"},
      {"a text made from it", given_context().error(), ErrorKind::Other,
       "Reading the plan: Plan not found: p1"},
      {"a plain text", Error("disk full"), ErrorKind::Other, "disk full"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.kind(), c.kind) << c.how;
    EXPECT_EQ(c.got, c.text) << c.how;
  }
}

TEST(ErrorPassedOn, AValueGoesOn) {
  EXPECT_THAT(assigned(true), IsOkAndHolds("8"));
  EXPECT_THAT(tried_on_a_call(), HasErrorKind(ErrorKind::InvalidArgument));
}

TEST(ErrorAsText, ReadsComparesAndFormatsAsItsText) {
  const Error e(ErrorKind::TimedOut, "git timed out");
  EXPECT_EQ(e, "git timed out");
  EXPECT_EQ(e, Error("git timed out"));  // the kind is not compared
  EXPECT_NE(e, "git");
  EXPECT_EQ("Push: " + e, "Push: git timed out");
  EXPECT_EQ(e + "!", "git timed out!");
  EXPECT_EQ(fmt::format("[{}]", e), "[git timed out]");
  EXPECT_TRUE(e.starts_with("git"));
  const std::string copied = e;
  EXPECT_EQ(copied, "git timed out");
  EXPECT_EQ(e.text(), "git timed out");

  Error edited = e;
  edited += " after 30 s";
  EXPECT_EQ(edited, "git timed out after 30 s");
  EXPECT_EQ(edited.kind(), ErrorKind::TimedOut);

  // A result whose error is a plain text takes an Error as its text.
  std::expected<int, std::string> plain = fail(e);
  EXPECT_EQ(plain.error(), "git timed out");
}

TEST(ErrorKindName, NamesEveryKind) {
  const std::vector<std::pair<ErrorKind, std::string_view>> names{
      {ErrorKind::Other, "Other"},
      {ErrorKind::InvalidArgument, "InvalidArgument"},
      {ErrorKind::NotFound, "NotFound"},
      {ErrorKind::AlreadyExists, "AlreadyExists"},
      {ErrorKind::PermissionDenied, "PermissionDenied"},
      {ErrorKind::FailedPrecondition, "FailedPrecondition"},
      {ErrorKind::ToolFailed, "ToolFailed"},
      {ErrorKind::Unavailable, "Unavailable"},
      {ErrorKind::TimedOut, "TimedOut"},
      {ErrorKind::Io, "Io"},
      {ErrorKind::InvalidData, "InvalidData"},
      {ErrorKind::TooLarge, "TooLarge"},
      {ErrorKind::Cancelled, "Cancelled"},
  };
  for (const auto& [kind, name] : names) EXPECT_EQ(error_kind_name(kind), name);
}

}  // namespace
}  // namespace halvo
