#include "platform/files/read_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/paths/scratch.h"
#include "testkit/result_matchers.h"
#include "testkit/fifo.h"

namespace halvo::files {
namespace {

using platform_test::Scratch;

TEST(ReadTextFile, TextOrTheReason) {
  Scratch s;
  EXPECT_EQ(*read_text_file(s.write("a.txt", "héllo\n")), "héllo\n");
  EXPECT_THAT(read_text_file(s / "missing"), HasError(ErrorKind::NotFound, "No such file or directory"));
  EXPECT_THAT(read_text_file(s.path()), HasError(ErrorKind::FailedPrecondition, "Is a directory"));
  EXPECT_EQ(read_text_file(s.write("b.bin", "a\xff")).error().text(), "stream did not contain valid UTF-8");
}

// The whole of a file, however long; a file whose size the system does not tell ahead
// (a /proc file says 0) is read to its end all the same.
TEST(ReadTextFile, WholeFileWhateverItsSizeSays) {
  Scratch s;
  const std::string big = std::string(200000, 'x') + "end";
  EXPECT_EQ(*read_file_bytes(s.write("big.txt", big)), big);
  EXPECT_EQ(*read_file_bytes(s.write("empty.txt", "")), "");
  auto status = read_file_bytes("/proc/self/status");
  ASSERT_THAT(status, IsOk());
  EXPECT_NE(status->find("Name:"), std::string::npos);
}

// Only a regular file is read, and only up to the limit: a FIFO, a device or a
// folder is refused at once, as is a file over the limit before a byte of it is
// read (a sparse gigabyte), and one that turns out longer than the limit while
// it is read (a /proc file tells no size).
TEST(ReadFileBytes, OnlyRegularFilesAndOnlyUpToTheLimit) {
  Scratch s;
  test::make_fifo(s / "pipe.png");
  auto piped = test::answer_before_writer(s / "pipe.png", [&] { return read_file_bytes(s / "pipe.png"); });
  ASSERT_TRUE(piped) << "the read waited for a writer";
  EXPECT_THAT(*piped, HasError(ErrorKind::FailedPrecondition, "not a regular file"));
  EXPECT_EQ(os_error_text(kNotRegularFile), "not a regular file");
  EXPECT_EQ(read_text_file(s / "pipe.png").error().text(), "not a regular file");

  std::filesystem::create_symlink("/dev/zero", s / "zero.png");
  EXPECT_THAT(read_file_bytes(s / "zero.png"), HasError(ErrorKind::FailedPrecondition, "not a regular file"));
  EXPECT_THAT(read_file_bytes("/dev/null"), HasError(ErrorKind::FailedPrecondition, "not a regular file"));
  EXPECT_THAT(read_file_bytes(s.path()), HasError(ErrorKind::FailedPrecondition, "Is a directory"));
  EXPECT_THAT(read_file_bytes(s.write("a.txt", "abc").string() + std::string(1, '\0') + "x"),
              HasError(ErrorKind::NotFound, "No such file or directory"));

  const auto sparse = s / "sparse.bin";
  int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
  ::close(fd);
  EXPECT_THAT(read_file_bytes(sparse, 16u << 20), HasError(ErrorKind::TooLarge, "File too large"));
  EXPECT_EQ(read_text_file(sparse, 16u << 20).error().text(), "File too large");

  EXPECT_EQ(*read_file_bytes(s / "a.txt", 3), "abc");
  EXPECT_THAT(read_file_bytes(s / "a.txt", 2), HasErrorKind(ErrorKind::TooLarge));
  EXPECT_THAT(read_file_bytes("/proc/self/status", 10), HasErrorKind(ErrorKind::TooLarge));

  // The opened file is the file checked: its size and kind come from the descriptor.
  auto opened = RegularFile::open(s / "a.txt");
  ASSERT_THAT(opened, IsOk());
  EXPECT_EQ(opened->size(), 3u);
  EXPECT_EQ(*opened->read_all(), "abc");
  EXPECT_THAT(RegularFile::open(s / "zero.png"), HasError(ErrorKind::FailedPrecondition, "not a regular file"));
}

}  // namespace
}  // namespace halvo::files
