/*
 * Tests the overlay that lies over the real environment: lookups see an overlay value first, a
 * hidden name as unset, and otherwise the real variable. The overlay is shared by the whole
 * process, so each test clears its entries or leaves that to ScopedOverride, which restores the
 * previous state when its scope ends.
 */
#include "platform/env/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace halvo::env {
namespace {

// The real environment is set once, before anything else could read it.
class EnvTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::setenv("HALVO_ENV_TEST_REAL", "real", 1); }
};

TEST_F(EnvTest, OverlayShadowsHidesAndClears) {
  EXPECT_EQ(get("HALVO_ENV_TEST_REAL"), "real");
  set_overlay("HALVO_ENV_TEST_REAL", "overlay");
  EXPECT_EQ(get("HALVO_ENV_TEST_REAL"), "overlay");
  EXPECT_STREQ(std::getenv("HALVO_ENV_TEST_REAL"), "real");  // the real environment is never written
  // Hiding is an overlay entry of its own that masks the real value; clearing removes the entry
  // and lets "real" show again.
  hide("HALVO_ENV_TEST_REAL");
  EXPECT_EQ(get("HALVO_ENV_TEST_REAL"), std::nullopt);
  EXPECT_EQ(get_or("HALVO_ENV_TEST_REAL", "fallback"), "fallback");
  clear_overlay("HALVO_ENV_TEST_REAL");
  EXPECT_EQ(get("HALVO_ENV_TEST_REAL"), "real");
}

TEST_F(EnvTest, OverlayOnlyVariablesAndEmptyValues) {
  EXPECT_EQ(get("HALVO_ENV_TEST_NEW"), std::nullopt);
  set_overlay("HALVO_ENV_TEST_NEW", "");
  // An empty value is still a set variable; only get_non_empty treats it as absent.
  EXPECT_EQ(get("HALVO_ENV_TEST_NEW"), "");
  EXPECT_EQ(get_non_empty("HALVO_ENV_TEST_NEW"), std::nullopt);
  clear_overlay("HALVO_ENV_TEST_NEW");
  EXPECT_EQ(get(""), std::nullopt);
  // No variable can have an empty name or one with "=" in it, so both lookups find nothing.
  EXPECT_EQ(get("A=B"), std::nullopt);
}

TEST_F(EnvTest, SnapshotMergesOverlayIntoRealEnvironment) {
  ScopedOverride added("HALVO_ENV_TEST_ADDED", "1");
  ScopedOverride hidden("HALVO_ENV_TEST_REAL", std::nullopt);
  auto all = snapshot();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  auto find = [&](std::string_view name) {
    return std::find_if(all.begin(), all.end(), [&](const auto& kv) { return kv.first == name; });
  };
  ASSERT_NE(find("HALVO_ENV_TEST_ADDED"), all.end());
  EXPECT_EQ(find("HALVO_ENV_TEST_ADDED")->second, "1");
  // A hidden variable is left out entirely, not listed with an empty value.
  EXPECT_EQ(find("HALVO_ENV_TEST_REAL"), all.end());
  if (std::getenv("PATH")) {
    EXPECT_NE(find("PATH"), all.end());
  }
}

TEST_F(EnvTest, ScopedOverridesNestAndRestore) {
  set_overlay("HALVO_ENV_TEST_NEST", "outer");
  {
    ScopedOverride a("HALVO_ENV_TEST_NEST", "inner");
    EXPECT_EQ(get("HALVO_ENV_TEST_NEST"), "inner");
    {
      // An override with no value hides the name, even over an outer override; when it ends,
      // "inner" returns, not the real environment's state.
      ScopedOverride b("HALVO_ENV_TEST_NEST", std::nullopt);
      EXPECT_EQ(get("HALVO_ENV_TEST_NEST"), std::nullopt);
    }
    EXPECT_EQ(get("HALVO_ENV_TEST_NEST"), "inner");
  }
  EXPECT_EQ(get("HALVO_ENV_TEST_NEST"), "outer");
  clear_overlay("HALVO_ENV_TEST_NEST");
  {
    ScopedOverride c("HALVO_ENV_TEST_REAL", "x");
  }
  EXPECT_EQ(get("HALVO_ENV_TEST_REAL"), "real");  // no overlay entry left behind
}

}  // namespace
}  // namespace halvo::env
