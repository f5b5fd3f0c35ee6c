// Reading files through a folder handle: the bytes and size that stat and
// read_file_bytes give, or "not read" for everything that is no regular file
// or cannot be read; and the cutting of a path list into runs of one folder.
#include "platform/files/folder_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files/read_file.h"
#include "testkit/temp.h"

namespace halvo::files {
namespace {

namespace fs = std::filesystem;

TEST(FolderReader, BytesAndSizeOrNotRead) {
  test::TempDir dir{"halvo-folder-reader"};
  std::string large(300000, 'x');
  dir.write("sub/empty.txt", "");
  dir.write("sub/a.txt", "one\r\ntwo");
  dir.write("sub/large.txt", large);
  fs::create_directories(dir.path() / "sub/folder");
  fs::create_symlink(dir.path() / "sub/a.txt", dir.path() / "sub/link.txt");
  fs::create_symlink(dir.path() / "sub/gone", dir.path() / "sub/dangling.txt");
  ASSERT_EQ(::mkfifo((dir.path() / "sub/pipe").c_str(), 0600), 0);

  FolderReader reader((dir.path() / "sub").string());
  std::string bytes = "left over from before";
  for (const char* name : {"empty.txt", "a.txt", "large.txt", "link.txt", "a.txt"}) {
    auto f = reader.read(name, bytes);
    ASSERT_TRUE(f) << name;
    EXPECT_TRUE(f->read);
    EXPECT_EQ(bytes, *read_file_bytes(dir.path() / "sub" / name)) << name;
    EXPECT_EQ(f->size, fs::file_size(dir.path() / "sub" / name)) << name;
  }
  // Smaller than asked for: the size, the bytes not read.
  auto small = reader.read("a.txt", bytes, 9);
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->read);
  EXPECT_EQ(small->size, 8u);
  using namespace std::string_literals;
  for (std::string name : {"folder"s, "pipe"s, "dangling.txt"s, "missing"s, ""s, "../sub/a.txt\0x"s})
    EXPECT_FALSE(reader.read(name, bytes)) << name;
  EXPECT_TRUE(reader.read("../sub/a.txt", bytes));

  // No folder: names are paths of their own; a folder that cannot be opened reads nothing.
  FolderReader none("");
  EXPECT_TRUE(none.read((dir.path() / "sub/a.txt").string(), bytes));
  EXPECT_EQ(bytes, "one\r\ntwo");
  FolderReader missing((dir.path() / "nowhere").string());
  EXPECT_FALSE(missing.read("a.txt", bytes));
  FolderReader file_as_folder((dir.path() / "sub/a.txt").string());
  EXPECT_FALSE(file_as_folder.read("a.txt", bytes));
}

TEST(FolderReader, RunsOfOneFolder) {
  std::vector<std::string> paths{"a/x", "a/y", "a/z", "b/x", "a/w", "top", "other", "/r", "/s", "a//q", "a/"};
  auto runs = folder_runs(paths, 2);
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> got;
  for (const auto& r : runs) got.emplace_back(r.first, r.end, paths[r.first].substr(0, r.folder_length));
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> want{
      {0, 2, "a"}, {2, 3, "a"}, {3, 4, "b"}, {4, 5, "a"}, {5, 7, ""}, {7, 9, "/"}, {9, 10, "a/"}, {10, 11, "a"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(folder_and_name("a/b/c.ts"), std::make_pair(std::size_t{3}, std::size_t{4}));
  EXPECT_EQ(folder_and_name("/c.ts"), std::make_pair(std::size_t{1}, std::size_t{1}));
  EXPECT_EQ(folder_and_name("c.ts"), std::make_pair(std::size_t{0}, std::size_t{0}));
  EXPECT_TRUE(folder_runs({}, 4).empty());
}

}  // namespace
}  // namespace halvo::files
