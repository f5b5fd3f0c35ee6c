// The recursive walk: depth-first order, links, unreadable parts, pruning.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/files/tree_walk.h"
#include "testkit/temp.h"

namespace halvo::files {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> walk(const std::string& root, WalkOptions options = {},
                              std::string_view skip = {}) {
  std::vector<std::string> seen;
  walk_tree(
      root,
      [&](const WalkEntry& e) {
        char k = e.kind == EntryKind::file ? 'f' : e.kind == EntryKind::folder ? 'd' : 'o';
        seen.push_back(std::string(1, k) + (e.is_link ? "l " : " ") + std::string(e.relative));
        if (e.path != (e.relative.empty() ? root : root + "/" + std::string(e.relative))) seen.push_back("bad path");
        return !skip.empty() && e.relative == skip ? Visit::skip_folder : Visit::go_on;
      },
      options);
  return seen;
}

TEST(TreeWalk, FoldersAreFollowedAtOnceByTheirContents) {
  test::TempDir dir;
  dir.write("a/b/c.txt", "");
  dir.write("a/d.txt", "");
  auto seen = walk(dir.str());
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "d ");
  auto pos = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s) - seen.begin(); };
  EXPECT_EQ(pos("d a"), 1);
  EXPECT_EQ(pos("f a/b/c.txt"), pos("d a/b") + 1);
  // A skipped folder is not entered; a file root is its only entry.
  EXPECT_EQ(walk(dir.str(), {}, "a/b").size(), 4u);
  EXPECT_EQ(walk((dir / "a/d.txt").string()), std::vector<std::string>{"f "});
  EXPECT_TRUE(walk((dir / "missing").string()).empty());
}

TEST(TreeWalk, LinksAndUnreadableFolders) {
  test::TempDir dir;
  dir.write("real/f.txt", "");
  fs::create_directory_symlink(dir / "real", dir / "link");
  fs::create_symlink(dir / "real/f.txt", dir / "file-link");
  fs::create_directory_symlink(dir.path(), dir / "real/loop");
  fs::create_symlink(dir / "gone", dir / "dangling");

  auto plain = walk(dir.str());
  EXPECT_NE(std::find(plain.begin(), plain.end(), "fl file-link"), plain.end());
  EXPECT_NE(std::find(plain.begin(), plain.end(), "dl link"), plain.end());
  EXPECT_NE(std::find(plain.begin(), plain.end(), "ol dangling"), plain.end());
  EXPECT_EQ(std::find(plain.begin(), plain.end(), "f link/f.txt"), plain.end());

  // Following links enters "link" but stops at the loop back to the top.
  auto followed = walk(dir.str(), WalkOptions{true});
  EXPECT_NE(std::find(followed.begin(), followed.end(), "f link/f.txt"), followed.end());
  EXPECT_EQ(std::find(followed.begin(), followed.end(), "f real/loop/real/f.txt"), followed.end());

  if (::geteuid() != 0) {
    dir.write("locked/x.txt", "");
    fs::permissions(dir / "locked", fs::perms::none);
    auto seen = walk(dir.str());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "d locked"), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "f locked/x.txt"), seen.end());
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
}

// Following links, the walk stays inside its root: a link that leads outside
// (to a folder, a file, or the whole machine) is an entry of its own, never
// entered or read; a link that leads back inside, also by an absolute path or
// from a root given as a link, is followed as before.
TEST(TreeWalk, FollowedLinksStayInsideTheRoot) {
  test::TempDir dir;
  dir.write("outside/secret.ts", "");
  dir.write("root/real/f.ts", "");
  const auto root = dir / "root";
  fs::create_directory_symlink("../outside", root / "out");
  fs::create_symlink(dir / "outside/secret.ts", root / "file-out");
  fs::create_directory_symlink("/", root / "to_root");
  fs::create_directory_symlink(root / "real", root / "in");
  fs::create_symlink("real/f.ts", root / "file-in");
  fs::create_directory_symlink("root", dir / "root-link");

  // Should "to_root" be taken for a folder, it is not entered: the test fails without walking the machine.
  auto seen = walk(root.string(), WalkOptions{true}, "to_root");
  auto has = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s) != seen.end(); };
  EXPECT_TRUE(has("ol out"));
  EXPECT_TRUE(has("ol file-out"));
  EXPECT_TRUE(has("ol to_root"));
  EXPECT_TRUE(has("dl in"));
  EXPECT_TRUE(has("f in/f.ts"));
  EXPECT_TRUE(has("fl file-in"));
  EXPECT_EQ(seen.size(), 9u);  // the root, real, real/f.ts, in, in/f.ts and the four other links

  auto through_link = walk((dir / "root-link").string(), WalkOptions{true}, "to_root");
  EXPECT_EQ(through_link.size(), 9u);
  EXPECT_NE(std::find(through_link.begin(), through_link.end(), "f in/f.ts"), through_link.end());
}

}  // namespace
}  // namespace halvo::files
