#pragma once
// Matchers for a Result<T> or a Status (any std::expected). A failed
// expectation says what came, "which is an error "text"" or "which is a value
// "answer"" (result_text.h), so that an assertion need not print the error itself:
//   ASSERT_THAT(r, IsOk());                                // a value, or success
//   EXPECT_THAT(r, IsOkAndHolds("null"));                  // a value the inner matcher accepts
//   EXPECT_THAT(r, HasError("Unknown category: x"));       // an error whose text the inner matcher accepts
//   EXPECT_THAT(r, HasError(StartsWith("Git command failed: ")));
//   EXPECT_THAT(r, HasErrorKind(ErrorKind::NotFound));      // an error of that kind
//   EXPECT_THAT(r, HasError(ErrorKind::NotFound, "Not a Git repository"));  // both
// The inner matchers are gmock's; a plain value stands for Eq(value).
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include <gmock/gmock.h>

#include "testkit/result_text.h"

namespace halvo::test {

namespace result_matching {

class IsOkMatcher {
 public:
  template <class R>
  bool MatchAndExplain(const R& r, ::testing::MatchResultListener* listener) const {
    *listener << which_is(r);
    return r.has_value();
  }
  void DescribeTo(std::ostream* os) const { *os << "is not an error"; }
  void DescribeNegationTo(std::ostream* os) const { *os << "is an error"; }
};

class KindMatcher {
 public:
  explicit KindMatcher(ErrorKind kind) : kind_(kind) {}
  template <class R>
  bool MatchAndExplain(const R& r, ::testing::MatchResultListener* listener) const {
    *listener << which_is(r);
    if (r.has_value()) return false;
    if constexpr (requires { r.error().kind(); }) {
      return r.error().kind() == kind_;
    } else {
      return false;  // an error of another type carries no kind
    }
  }
  void DescribeTo(std::ostream* os) const { *os << "is an error of kind " << error_kind_name(kind_); }
  void DescribeNegationTo(std::ostream* os) const {
    *os << "is a value or an error of another kind than " << error_kind_name(kind_);
  }

 private:
  ErrorKind kind_;
};

// What an inner matcher on an error sees: an Error's text (a test checks the
// words there, the kind with HasErrorKind), an error of another type itself.
template <class E>
struct Matched {
  using type = E;
  static const E& of(const E& e) { return e; }
};
template <>
struct Matched<Error> {
  using type = std::string;
  static const std::string& of(const Error& e) { return e.text(); }
};

// The inner matcher on the value (or on the error) of a Result of type R.
template <class R, bool kOnError>
class PartMatcher : public ::testing::MatcherInterface<R> {
  using Outcome = std::remove_cvref_t<R>;
  using Part = std::conditional_t<kOnError, typename Matched<typename Outcome::error_type>::type,
                                  typename Outcome::value_type>;

 public:
  template <class Inner>
  explicit PartMatcher(const Inner& inner) : inner_(::testing::SafeMatcherCast<const Part&>(inner)) {}

  bool MatchAndExplain(R r, ::testing::MatchResultListener* listener) const override {
    if (r.has_value() == kOnError) {
      *listener << which_is(r);
      return false;
    }
    ::testing::StringMatchResultListener inner;
    bool matched;
    if constexpr (kOnError) {
      matched = inner_.MatchAndExplain(Matched<typename Outcome::error_type>::of(r.error()), &inner);
    } else {
      matched = inner_.MatchAndExplain(*r, &inner);
    }
    *listener << which_is(r);
    if (!inner.str().empty()) *listener << ", " << inner.str();
    return matched;
  }
  void DescribeTo(std::ostream* os) const override {
    *os << (kOnError ? "is an error that " : "is a value that ");
    inner_.DescribeTo(os);
  }
  void DescribeNegationTo(std::ostream* os) const override {
    *os << (kOnError ? "is a value or an error that " : "is an error or a value that ");
    inner_.DescribeNegationTo(os);
  }

 private:
  ::testing::Matcher<const Part&> inner_;
};

// Becomes a matcher of whichever Result it is asked to match.
template <class Inner, bool kOnError>
class ResultMatcher {
 public:
  explicit ResultMatcher(Inner inner) : inner_(std::move(inner)) {}
  template <class R>
  operator ::testing::Matcher<R>() const {  // NOLINT(google-explicit-constructor): as gmock's own
    return ::testing::Matcher<R>(new PartMatcher<const R&, kOnError>(inner_));
  }

 private:
  Inner inner_;
};

}  // namespace result_matching

// A value, or for a Status success.
inline ::testing::PolymorphicMatcher<result_matching::IsOkMatcher> IsOk() {
  return ::testing::MakePolymorphicMatcher(result_matching::IsOkMatcher());
}

// A value that the matcher (or equal to the value) given accepts.
template <class Inner>
result_matching::ResultMatcher<std::decay_t<Inner>, false> IsOkAndHolds(Inner&& inner) {
  return result_matching::ResultMatcher<std::decay_t<Inner>, false>(std::forward<Inner>(inner));
}

// An error that the matcher (or equal to the text) given accepts.
template <class Inner>
result_matching::ResultMatcher<std::decay_t<Inner>, true> HasError(Inner&& inner) {
  return result_matching::ResultMatcher<std::decay_t<Inner>, true>(std::forward<Inner>(inner));
}

// An error of the kind given.
inline ::testing::PolymorphicMatcher<result_matching::KindMatcher> HasErrorKind(ErrorKind kind) {
  return ::testing::MakePolymorphicMatcher(result_matching::KindMatcher(kind));
}

// An error of the kind given that the matcher (or equal to the text) given accepts.
template <class Inner>
auto HasError(ErrorKind kind, Inner&& inner) {
  return ::testing::AllOf(HasErrorKind(kind), HasError(std::forward<Inner>(inner)));
}

}  // namespace halvo::test

// A test in a namespace below halvo (most are, in the one of what they test)
// names them without a using-declaration.
namespace halvo {
using test::HasError;
using test::HasErrorKind;
using test::IsOk;
using test::IsOkAndHolds;
}  // namespace halvo
