#include "testkit/temp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace halvo::test {
namespace {

TEST(TestTemp, FolderIsRemovedWithItsContents) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    const auto f = dir.write("a/b/c.txt", "hello");
    EXPECT_EQ(read_file(f), "hello");
    std::filesystem::permissions(dir / "a/b", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::replace);
    ASSERT_TRUE(std::filesystem::is_directory(kept));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestTemp, ScopedEnvRestoresSetAndUnsetValues) {
  ::setenv("HALVO_TESTKIT_PROBE", "before", 1);
  {
    ScopedEnv e("HALVO_TESTKIT_PROBE", "during");
    EXPECT_STREQ(std::getenv("HALVO_TESTKIT_PROBE"), "during");
    {
      ScopedEnv gone("HALVO_TESTKIT_PROBE", std::nullopt);
      EXPECT_EQ(std::getenv("HALVO_TESTKIT_PROBE"), nullptr);
    }
    EXPECT_STREQ(std::getenv("HALVO_TESTKIT_PROBE"), "during");
  }
  EXPECT_STREQ(std::getenv("HALVO_TESTKIT_PROBE"), "before");
  ::unsetenv("HALVO_TESTKIT_PROBE");
  { ScopedEnv e("HALVO_TESTKIT_PROBE", "x"); }
  EXPECT_EQ(std::getenv("HALVO_TESTKIT_PROBE"), nullptr);
}

TEST(TestTemp, DataDirsPointAtPrivateFolders) {
  std::string data;
  {
    ScopedDataDirs dirs;
    data = std::getenv("HALVO_DATA_DIR");
    EXPECT_EQ(data, dirs.data().string());
    EXPECT_TRUE(std::filesystem::is_directory(dirs.data()));
    for (const auto& v : ScopedDataDirs::variables()) EXPECT_NE(std::getenv(v.c_str()), nullptr) << v;
  }
  const char* after = std::getenv("HALVO_DATA_DIR");
  EXPECT_TRUE(after == nullptr || data != after);
}

}  // namespace
}  // namespace halvo::test
