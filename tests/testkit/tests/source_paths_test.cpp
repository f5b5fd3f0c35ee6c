#include "testkit/source_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "testkit/temp.h"

namespace halvo::test {
namespace {

namespace fs = std::filesystem;

// Run by CTest or by hand, the folders are the real ones of this build.
TEST(TestSourcePaths, NameThisTreeAndThisBuild) {
  EXPECT_TRUE(fs::is_regular_file(fs::path(source_dir()) / "tests/testkit/source_paths.h")) << source_dir();
  EXPECT_TRUE(fs::is_regular_file(fs::path(binary_dir()) / "CMakeCache.txt")) << binary_dir();
  EXPECT_EQ(fs::canonical(configured_source_dir(binary_dir())), fs::canonical(source_dir()));
}

TEST(TestSourcePaths, SourceFolderComesFromTheBuildFoldersCache) {
  TempDir build;
  EXPECT_THROW(configured_source_dir(build.str()), std::runtime_error);  // no cache file
  build.write("CMakeCache.txt", "CMAKE_HOME:PATH=/elsewhere\n");
  EXPECT_THROW(configured_source_dir(build.str()), std::runtime_error);  // no such entry
  build.write("CMakeCache.txt",
              "# comment\nCMAKE_HOME_DIRECTORY_X:INTERNAL=/wrong\nCMAKE_HOME_DIRECTORY:INTERNAL=/a folder/src\nZ:BOOL=ON\n");
  EXPECT_EQ(configured_source_dir(build.str()), "/a folder/src");
}

}  // namespace
}  // namespace halvo::test
