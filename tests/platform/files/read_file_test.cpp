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

}  // namespace
}  // namespace halvo::files
