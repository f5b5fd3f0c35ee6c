// An Error holds its display text with a kind beside it: passing it on keeps
// the kind, and so does adding words to it; it is no string.
#include "support/result.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/result_matchers.h"

namespace halvo {
namespace {

Result<int> missing() { return fail(ErrorKind::NotFound, "Plan not found: p1"); }
Result<int> found() { return 7; }
Status refused() { return fail(ErrorKind::InvalidArgument, "Invalid date: x"); }

// fail() takes a whole Error as well as a kind and a text, so the kind need not be named again.
Result<int> passed_by_fail() {
  auto r = missing();
  if (!r) return fail(r.error());
  return *r;
}
// The standard wrapper must work as well as fail() for handing on an Error.
Result<int> passed_by_unexpected() {
  auto r = missing();
  if (!r) return std::unexpected(r.error());
  return *r;
}
// The value types differ here: missing() gives a Result<int> and this function a Status, so only
// the Error can cross over.
Status tried_on_a_named_result() {
  HALVO_TRY(missing());
  return {};
}
Status tried_on_a_call() {
  HALVO_TRY(refused());
  return {};
}
// Stops at the first empty name; a list with no names succeeds.
Status none_empty(const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (n.empty()) return fail(ErrorKind::InvalidArgument, "A name is empty");
  return {};
}
Status tried_with_commas() {
  HALVO_TRY(none_empty({"a", ""}));
  return {};
}
// When fine is false the macro returns before n is used. When it is true, n is 7 and the result is
// "8".
Result<std::string> assigned(bool fine) {
  HALVO_ASSIGN_OR_RETURN(int n, fine ? found() : missing());
  return std::to_string(n + 1);
}
// The macro's first argument may be a plain variable as well as a declaration.
Result<int> assigned_to_an_existing_variable() {
  int n = 0;
  HALVO_ASSIGN_OR_RETURN(n, missing());
  return n;
}
// Adding context changes the text alone, so the error is still NotFound.
Result<int> given_context() {
  auto r = missing();
  if (!r) return fail(r.error().context("Reading the plan: "));
  return *r;
}
// Building a new error from the old text gives the same words as given_context(), but the kind is
// now InvalidData: only context() carries the old kind along.
Result<int> given_a_kind_again() {
  auto r = missing();
  if (!r) return fail(ErrorKind::InvalidData, "Reading the plan: " + r.error().text());
  return *r;
}

// Three layers, each putting its words around what the one below said.
Result<int> plan_row() { return fail(ErrorKind::TimedOut, "statement timed out"); }
// r is not read again after this, so its text may be moved out.
Result<int> plan_query() {
  auto r = plan_row();
  if (!r) return fail(std::move(r).error().context("Query error: "));  // the words moved, not copied
  return *r;
}
// The second argument goes after the text, so the words from below end up inside the parentheses.
Result<int> plan_load() {
  auto r = plan_query();
  if (!r) return fail(r.error().context("Loading plan p1 (", ")"));
  return *r;
}
Result<int> plan_command() {
  const auto r = plan_load();  // a const lvalue: the context is a copy
  if (!r) return fail(r.error().context("Failed to get plan: "));
  return *r;
}

TEST(ErrorPassedOn, KeepsItsKindAndText) {
  // Each Error is held by value, since the Result it is read from is a temporary that is gone once
  // the table is built. Every helper called here must fail, because error() may not be read from a
  // success.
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
      {"context put before it", given_context().error(), ErrorKind::NotFound,
       "Reading the plan: Plan not found: p1"},
      {"a new error of a kind said again", given_a_kind_again().error(), ErrorKind::InvalidData,
       "Reading the plan: Plan not found: p1"},
      {"a plain text", Error("disk full"), ErrorKind::Other, "disk full"},
      {"fail(text)", Status(fail(std::string("disk full"))).error(), ErrorKind::Other, "disk full"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.kind(), c.kind) << c.how;
    EXPECT_EQ(c.got.text(), c.text) << c.how;
  }
}

TEST(ErrorContext, AKindSurvivesThreeAddedContexts) {
  // The text grows from the inside out: plan_row() gives "statement timed out", plan_query() puts
  // "Query error: " before it, plan_load() wraps that in "Loading plan p1 (...)", and
  // plan_command() adds the front. No layer names TimedOut after the first.
  const auto r = plan_command();
  // Must stop the test if the call succeeded, as the lines below read error().
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::TimedOut);
  EXPECT_EQ(r.error().text(), "Failed to get plan: Loading plan p1 (Query error: statement timed out)");
  EXPECT_THAT(r, HasError(ErrorKind::TimedOut, "Failed to get plan: Loading plan p1 (Query error: statement timed out)"));
}

TEST(ErrorPassedOn, AValueGoesOn) {
  EXPECT_THAT(assigned(true), IsOkAndHolds("8"));
  // The matcher takes a Status as well as a Result with a value.
  EXPECT_THAT(tried_on_a_call(), HasErrorKind(ErrorKind::InvalidArgument));
}

// Neither way round does a text and an Error convert on their own: making one
// from a text, or reading its words, is said in the code.
static_assert(!std::is_convertible_v<std::string, Error>);
// A literal arrives as const char*, so it needs its own check beside std::string.
static_assert(!std::is_convertible_v<const char*, Error>);
static_assert(!std::is_convertible_v<Error, std::string>);
// An implicit view could also outlive a temporary Error whose text it points into.
static_assert(!std::is_convertible_v<Error, std::string_view>);
// Constructible but not convertible means the constructor is explicit, so Error("...") has to be
// written out.
static_assert(std::is_constructible_v<Error, std::string>);
// Keeps a failed Result from turning silently into an expected whose error is a bare string, which
// would lose the kind.
static_assert(!std::is_convertible_v<std::unexpected<Error>, std::expected<int, std::string>>);

TEST(ErrorText, ContextKeepsTheKindAndLeavesTheOriginal) {
  const Error e(ErrorKind::TimedOut, "git timed out");
  EXPECT_EQ(e.text(), "git timed out");

  const Error before = e.context("Push: ");
  EXPECT_EQ(before.text(), "Push: git timed out");
  EXPECT_EQ(before.kind(), ErrorKind::TimedOut);
  const Error around = e.context("Io(", ")");
  EXPECT_EQ(around.text(), "Io(git timed out)");
  EXPECT_EQ(around.kind(), ErrorKind::TimedOut);
  EXPECT_EQ(e.text(), "git timed out");  // a const Error is copied, not changed

  // A copy that is not const is needed here: std::move on the const e would still pick the copying
  // overload.
  Error moved = e;
  const Error again = std::move(moved).context("Push: ", " after 30 s");
  EXPECT_EQ(again.text(), "Push: git timed out after 30 s");
  EXPECT_TRUE(again.is(ErrorKind::TimedOut));

  Error taken(ErrorKind::Io, "disk full");
  // The text is kept in a string of its own, so it does not depend on taken afterwards.
  const std::string words = std::move(taken).text();
  EXPECT_EQ(words, "disk full");
}

TEST(ErrorKindName, NamesEveryKind) {
  // The list is written by hand and nothing walks the enum, so a new kind is checked only once it
  // has a row here.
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
