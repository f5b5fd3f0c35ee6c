/*
 * Checks that an error built by fail turns into a failed Result<int> with its text unchanged.
 */
#include <gtest/gtest.h>

#include "support/result.h"

TEST(Frame, ResultCarriesErrorText) {
  halvo::Result<int> r = halvo::fail("Context: cause");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "Context: cause");
}
