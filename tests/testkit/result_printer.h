#pragma once
// How a test prints a Result<T> or a Status (any std::expected) where an
// expectation fails: `value "answer"`, `error "text"` or `success`, not the
// object's bytes. It teaches GoogleTest's printer, which finds no printer of
// its own for a type of namespace std; the tests' precompiled header carries
// it (tests/CMakeLists.txt), so that every test file prints a Result alike.
#include <expected>
#include <ostream>
#include <type_traits>

#include <gtest/gtest-printers.h>

namespace testing::internal {

template <class T, class E>
class UniversalPrinter<std::expected<T, E>> {
 public:
  static void Print(const std::expected<T, E>& r, std::ostream* os) {
    if (!r) {
      *os << "error ";
      UniversalPrint(r.error(), os);
    } else if constexpr (std::is_void_v<T>) {
      *os << "success";
    } else {
      *os << "value ";
      UniversalPrint(*r, os);
    }
  }
};

}  // namespace testing::internal
