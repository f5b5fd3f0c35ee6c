// The start-up check of the release area: one line, repository or not, and
// the version files it finds.
#include <fstream>

#include <gtest/gtest.h>

#include "domains/admin/git/release/release_management.h"
#include "testkit/outside.h"
#include "release_fixture.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;

std::vector<std::string> check_lines() {
  std::vector<std::string> lines;
  init_release_management(test::outside(), [&](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

const std::vector<std::string> kDone{"✅ Release Management System initialized successfully"};

TEST(ReleaseManagement, ReportsWithAndWithoutARepository) {
  test::TempDir outside;
  {
    ScopedCwd cwd(outside.path());
    EXPECT_EQ(check_lines(), kDone);
    EXPECT_TRUE(scan_version_files().empty());
  }
  GitSandbox repo;
  ScopedCwd cwd(repo.work());
  std::ofstream(repo.work() / "package.json") << R"({"version": " 1.0.0"})";
  std::ofstream(repo.work() / "Cargo.toml") << "[package]\nname = \"x\"\n";  // no version: passed over
  std::ofstream(repo.work() / "version.txt") << "2.0.0\n";
  std::ofstream(repo.work() / "VERSION") << "\xff\xfe";  // not UTF-8: passed over
  EXPECT_EQ(check_lines(), kDone);
  auto files = scan_version_files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], (VersionFile{"package.json", " 1.0.0", " 1.0.0", VersionFileType::PackageJson, false}));
  EXPECT_EQ(files[1], (VersionFile{"version.txt", "2.0.0", "2.0.0", VersionFileType::VersionTxt, false}));
}

}  // namespace
}  // namespace halvo::release
