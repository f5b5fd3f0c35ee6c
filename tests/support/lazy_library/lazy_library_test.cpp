/*
 * Checks LazyLibrary against a library that loads and one that does not. find() hands failure back
 * as a Result that names the library and the reason, while symbol() gives the bare address and
 * ends the process when there is none.
 */
#include "support/lazy_library.h"
#include "testkit/result_matchers.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvo::lazy_library {
namespace {

using ::testing::HasSubstr;

TEST(LazyLibrary, FindsFunctionsAndNamesWhatIsMissing) {
  LazyLibrary libc("libc.so.6");
  auto found = libc.find("getpid");
  ASSERT_THAT(found, IsOk());
  // The found address is cast to the type of getpid itself, so a call through it can be compared
  // with the direct call.
  EXPECT_EQ(reinterpret_cast<decltype(&::getpid)>(*found)(), ::getpid());
  EXPECT_EQ(libc.symbol("getpid"), *found);

  auto missing = libc.find("halvo_no_such_function");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "libc.so.6: undefined symbol: halvo_no_such_function");

  LazyLibrary absent("libhalvo-no-such-library.so.1");
  for (int i = 0; i < 2; ++i) {  // opened once: the second call gives the same reason
    auto r = absent.find("anything");
    ASSERT_FALSE(r);
    EXPECT_THAT(r, HasError(HasSubstr("libhalvo-no-such-library.so.1")));
  }
}

TEST(LazyLibraryDeathTest, AMissingLibraryEndsTheProcessAsTheLoaderWould) {
  // EXPECT_EXIT runs the block in a child process, so the exit leaves this program running.
  EXPECT_EXIT(
      {
        LazyLibrary absent("libhalvo-no-such-library.so.1");
        absent.symbol("anything");
      },
      ::testing::ExitedWithCode(127), "error while loading shared libraries: libhalvo-no-such-library.so.1");
}

}  // namespace
}  // namespace halvo::lazy_library
