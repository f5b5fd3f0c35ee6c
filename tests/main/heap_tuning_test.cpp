// The allocator settings the front hands to the application's program: the program's
// children start with the user's environment again, and a user's own settings stay.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "main/heap_tuning.h"

namespace halvo::app {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void put(const char* name, const std::optional<std::string>& v) {
  if (v) ::setenv(name, v->c_str(), 1);
  else ::unsetenv(name);
}

TEST(HeapTuningTest, ChildrenSeeTheUsersEnvironment) {
  const auto saved = env("GLIBC_TUNABLES");
  const auto saved_mark = env("HALVO_HEAP_TUNING");
  struct Case {
    std::optional<std::string> user;  // the user's GLIBC_TUNABLES
    bool set_by_front = true;
  };
  const Case cases[] = {{std::nullopt}, {"glibc.malloc.arena_max=2"}, {std::nullopt, false}};
  for (const auto& c : cases) {
    put("GLIBC_TUNABLES", c.user);
    ::unsetenv("HALVO_HEAP_TUNING");
    if (c.set_by_front) {
      set_heap_tuning_for_application();
      if (c.user) EXPECT_EQ(env("GLIBC_TUNABLES"), c.user);
      else EXPECT_NE(env("GLIBC_TUNABLES"), std::nullopt);
    }
    drop_heap_tuning_from_environment();
    EXPECT_EQ(env("GLIBC_TUNABLES"), c.user);
    EXPECT_EQ(env("HALVO_HEAP_TUNING"), std::nullopt);
  }
  // The mark without the front's settings (the user changed them in between): theirs stay.
  ::setenv("HALVO_HEAP_TUNING", "1", 1);
  ::setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", 1);
  drop_heap_tuning_from_environment();
  EXPECT_EQ(env("GLIBC_TUNABLES"), "glibc.malloc.arena_max=2");
  put("GLIBC_TUNABLES", saved);
  put("HALVO_HEAP_TUNING", saved_mark);
}

}  // namespace
}  // namespace halvo::app
