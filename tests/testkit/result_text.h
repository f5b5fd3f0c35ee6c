#pragma once
// How a test shows the parts of a Result<T> or a Status (any std::expected): an error
// or a value as GoogleTest prints it (a text quoted, a type of the project's own through
// its PrintTo or operator<<), a Status's success as "success". GoogleTest finds no
// printer of its own for std::expected, so the matchers of result_matchers.h and the
// ASSERT_OK_AND_ASSIGN of assign_or_fail.h say what came through these.
#include <expected>
#include <ostream>
#include <string>
#include <type_traits>

#include <gtest/gtest-printers.h>

#include "support/result.h"

namespace halvo {

// An Error prints as its text does (quoted), with its kind when it has one:
// "Not a Git repository" (NotFound). GoogleTest would otherwise print the
// string it is as a list of characters.
inline void PrintTo(const Error& error, std::ostream* os) {
  *os << ::testing::PrintToString(error.text());
  if (error.kind() != ErrorKind::Other) *os << " (" << error_kind_name(error.kind()) << ")";
}

inline void PrintTo(ErrorKind kind, std::ostream* os) { *os << error_kind_name(kind); }

// An Error streamed into an assertion's message (ASSERT_TRUE(r) << r.error()) shows its text.
inline std::ostream& operator<<(std::ostream& os, const Error& error) { return os << error.text(); }

}  // namespace halvo

namespace halvo::test {

template <class T, class E>
std::string value_text(const std::expected<T, E>& r) {
  if constexpr (std::is_void_v<T>) {
    return "success";
  } else {
    return "value " + ::testing::PrintToString(*r);
  }
}

template <class T, class E>
std::string error_text(const std::expected<T, E>& r) {
  return "error " + ::testing::PrintToString(r.error());
}

// `value "answer"`, `error "text"` or `success`.
template <class T, class E>
std::string result_text(const std::expected<T, E>& r) {
  return r ? value_text(r) : error_text(r);
}

// The same as a matcher's explanation: "which is a value "answer"", "which is an error
// "text"", "which is success".
template <class T, class E>
std::string which_is(const std::expected<T, E>& r) {
  if (!r) return "which is an " + error_text(r);
  if constexpr (std::is_void_v<T>) return "which is success";
  else return "which is a " + value_text(r);
}

}  // namespace halvo::test
