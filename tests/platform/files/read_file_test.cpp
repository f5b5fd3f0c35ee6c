#include "platform/files/read_file.h"

#include <gtest/gtest.h>

#include "platform/paths/scratch.h"

namespace halvo::files {
namespace {

using platform_test::Scratch;

TEST(ReadTextFile, TextOrTheReason) {
  Scratch s;
  EXPECT_EQ(*read_text_file(s.write("a.txt", "héllo\n")), "héllo\n");
  EXPECT_EQ(read_text_file(s / "missing").error(), "No such file or directory");
  EXPECT_EQ(read_text_file(s.path()).error(), "Is a directory");
  EXPECT_EQ(read_text_file(s.write("b.bin", "a\xff")).error(), "stream did not contain valid UTF-8");
}

// The whole of a file, however long; a file whose size the system does not tell ahead
// (a /proc file says 0) is read to its end all the same.
TEST(ReadTextFile, WholeFileWhateverItsSizeSays) {
  Scratch s;
  const std::string big = std::string(200000, 'x') + "end";
  EXPECT_EQ(*read_file_bytes(s.write("big.txt", big)), big);
  EXPECT_EQ(*read_file_bytes(s.write("empty.txt", "")), "");
  auto status = read_file_bytes("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
}

}  // namespace
}  // namespace halvo::files
