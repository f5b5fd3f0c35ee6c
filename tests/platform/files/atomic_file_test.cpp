#include "platform/files/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/paths/scratch.h"
#include "testkit/fifo.h"
#include "testkit/file_size_limit.h"
#include "testkit/immutable_file.h"
#include "testkit/result_matchers.h"

namespace halvo::files {
namespace {

namespace fs = std::filesystem;
using platform_test::Scratch;
using platform_test::mode_of;

std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Sets the umask for one test and puts the old one back.
struct ScopedUmask {
  explicit ScopedUmask(mode_t m) : old(::umask(m)) {}
  ~ScopedUmask() { ::umask(old); }
  mode_t old;
};

TEST(AtomicFile, CreatesAndReplacesLeavingNothingBeside) {
  Scratch s;
  fs::path file = s / "a.json";
  ASSERT_TRUE(write_file_atomic(file, "first")) << "new file";
  EXPECT_EQ(Scratch::read(file), "first");
  ASSERT_TRUE(write_file_atomic(file, "second, longer than the first"));
  EXPECT_EQ(Scratch::read(file), "second, longer than the first");
  ASSERT_TRUE(write_file_atomic(file, ""));
  EXPECT_EQ(Scratch::read(file), "");
  EXPECT_EQ(entries_in(s.path()), 1u);

  // Bytes go through unchanged, NUL and invalid UTF-8 included; large ones too.
  std::string bytes("a\0b\xff\r\n", 6);
  bytes += std::string(3 << 20, 'x');
  ASSERT_TRUE(write_file_atomic(file, bytes));
  EXPECT_EQ(Scratch::read(file), bytes);
}

TEST(AtomicFile, ANewFileNeverReplacesOneOfTheSameName) {
  Scratch s;
  fs::path file = s / "report.json";
  ASSERT_TRUE(write_new_file_atomic(file, "first"));
  auto again = write_new_file_atomic(file, "second");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::AlreadyExists);
  EXPECT_EQ(again.error().cause.text(), "File exists");
  EXPECT_EQ(Scratch::read(file), "first");
  EXPECT_EQ(entries_in(s.path()), 1u);  // the temporary file is gone
}

TEST(AtomicFile, ModeGivenOrKeptOrFromTheUmask) {
  Scratch s;
  ScopedUmask umask(022);
  fs::path file = s / "f";
  ASSERT_TRUE(write_file_atomic(file, "x"));
  EXPECT_EQ(mode_of(file), 0644u);  // new: 0666 minus the umask

  ASSERT_TRUE(write_file_atomic(file, "x", fs::perms::owner_read | fs::perms::owner_write));
  EXPECT_EQ(mode_of(file), 0600u);
  ASSERT_TRUE(write_file_atomic(file, "y"));
  EXPECT_EQ(mode_of(file), 0600u);  // a rewrite keeps the mode it had

  ::chmod(file.c_str(), 0755);
  ASSERT_TRUE(write_file_atomic(file, "#!/bin/sh\n"));
  EXPECT_EQ(mode_of(file), 0755u);

  // A given mode is exact, whatever the umask says.
  ScopedUmask strict(077);
  ASSERT_TRUE(write_file_atomic(file, "z", fs::perms(0644)));
  EXPECT_EQ(mode_of(file), 0644u);
}

TEST(AtomicFile, FailuresNameTheStepAndKeepTheOldFile) {
  Scratch s;
  // The target is a folder (or a link to one): refused before anything is written.
  fs::create_directories(s / "dir");
  fs::create_directory_symlink(s / "dir", s / "link");
  for (const char* name : {"dir", "link"}) {
    auto refused = write_file_atomic_detailed(s / name, "x");
    ASSERT_FALSE(refused.has_value()) << name;
    EXPECT_EQ(refused.error().step, WriteFailure::Step::open);
    EXPECT_EQ(refused.error().kind(), ErrorKind::FailedPrecondition);
    EXPECT_EQ(refused.error().path, s / name);
    EXPECT_EQ(refused.error().text(), "Cannot write " + (s / name).string() + ": Is a directory");
  }
  EXPECT_TRUE(fs::is_directory(s / "dir"));
  EXPECT_EQ(entries_in(s / "dir"), 0u);

  // No folder to hold the temporary file.
  auto missing = write_file_atomic(s / "none/a.json", "x");
  EXPECT_THAT(missing, HasError(ErrorKind::NotFound, "Cannot create a temporary file beside " +
                                                        (s / "none/a.json").string() + ": No such file or directory"));

  // A read-only folder: the old file stays as it was (root writes anyway).
  fs::path file = s.write("ro/a.json", "old");
  if (::geteuid() != 0) {
    ::chmod((s / "ro").c_str(), 0555);
    auto denied = write_file_atomic_detailed(file, "new");
    auto refused = write_file_atomic(file, "new");
    ::chmod((s / "ro").c_str(), 0755);
    EXPECT_THAT(refused, HasError(ErrorKind::PermissionDenied,
                                  "Cannot create a temporary file beside " + file.string() + ": Permission denied"));
    ASSERT_FALSE(denied.has_value());
    EXPECT_EQ(denied.error().step, WriteFailure::Step::open);
    EXPECT_EQ(denied.error().kind(), ErrorKind::PermissionDenied);
    EXPECT_EQ(denied.error().cause.text(), "Permission denied");
    EXPECT_EQ(Scratch::read(file), "old");
    EXPECT_EQ(entries_in(s / "ro"), 1u);
  }
}

TEST(AtomicFile, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  Scratch s;
  fs::path real = s.write("real.txt", "real");
  fs::create_symlink(real, s / "link.txt");
  ASSERT_TRUE(write_file_atomic(s / "link.txt", "new"));
  EXPECT_FALSE(fs::is_symlink(s / "link.txt"));
  EXPECT_EQ(Scratch::read(s / "link.txt"), "new");
  EXPECT_EQ(Scratch::read(real), "real");
}

TEST(AtomicFile, ConcurrentWritersNeverLeaveAMixedFile) {
  Scratch s;
  fs::path file = s / "shared.txt";
  std::vector<std::string> versions;
  for (char c : std::string("abcdefgh")) versions.push_back(std::string(64 << 10, c));
  std::vector<std::thread> writers;
  for (const auto& v : versions)
    writers.emplace_back([&file, &v] {
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(write_file_atomic(file, v));
    });
  for (auto& t : writers) t.join();
  std::string last = Scratch::read(file);
  EXPECT_NE(std::find(versions.begin(), versions.end(), last), versions.end());
  EXPECT_EQ(entries_in(s.path()), 1u);
}

// Several files rewritten as one change: all take their bytes, or each keeps what it held
// (a file that was not there is not there after), whichever step fails on the last file;
// nothing is left beside them either way.
TEST(AtomicFiles, SeveralFilesTakeTheirBytesTogetherOrNotAtAll) {
  using Hold = std::shared_ptr<void>;
  struct Case {
    std::string name;
    // Makes the last file fail, with what must live while the files are written in `hold`;
    // false where this machine cannot.
    std::function<bool(const fs::path& last, Hold& hold)> refuse;
    WriteFailure::Step step = WriteFailure::Step::open;
    std::string text;  // {} for the last file's name
  };
  const Case cases[] = {
      {"every file written", nullptr},
      {"the last past the file-size limit",
       [](const fs::path&, Hold& hold) { return (hold = std::make_shared<halvo::test::ScopedFileSizeLimit>(16 << 10)), true; },
       WriteFailure::Step::write, "Cannot write {}: File too large"},
      {"a folder at the last", [](const fs::path& last, Hold&) { return fs::remove(last) && fs::create_directory(last); },
       WriteFailure::Step::open, "Cannot write {}: Is a directory"},
      {"the last may not be replaced, after the others were",
       [](const fs::path& last, Hold& hold) {
         auto immutable = std::make_shared<halvo::test::ScopedImmutableFile>(last);
         hold = immutable;
         return immutable->set();
       },
       WriteFailure::Step::rename, "Cannot replace {}: Operation not permitted"},
  };
  const std::string large(64 << 10, 'n');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    const fs::path kept = s.write("kept.json", "old kept"), made = s / "made.json";
    const fs::path last = s.write("last.json", "old last");
    ::chmod(kept.c_str(), 0640);
    const FileWrite writes[] = {
        {kept, "new kept", std::nullopt}, {made, "new made", fs::perms(0600)}, {last, large, fs::perms(0600)}};
    Hold hold;
    if (c.refuse && !c.refuse(last, hold)) {
      std::cout << "skipped, this machine cannot set it up: " << c.name << "\n";
      continue;
    }
    auto written = write_files_atomic(writes);
    hold.reset();
    if (!c.refuse) {
      ASSERT_TRUE(written) << written.error().failure.text();
      EXPECT_EQ(Scratch::read(kept), "new kept");
      EXPECT_EQ(mode_of(kept), 0640u);  // kept, as one file's rewrite keeps it
      EXPECT_EQ(Scratch::read(made), "new made");
      EXPECT_EQ(mode_of(made), 0600u);
      EXPECT_EQ(Scratch::read(last), large);
      EXPECT_EQ(entries_in(s.path()), 3u);
      continue;
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().file, 2u);
    EXPECT_EQ(written.error().failure.step, c.step);
    EXPECT_EQ(written.error().failure.text(), fmt::format(fmt::runtime(c.text), last.string()));
    EXPECT_EQ(Scratch::read(kept), "old kept");
    EXPECT_EQ(mode_of(kept), 0640u);
    EXPECT_FALSE(fs::exists(made));
    if (!fs::is_directory(last)) {
      EXPECT_EQ(Scratch::read(last), "old last");
    }
    EXPECT_EQ(entries_in(s.path()), 2u);  // no temporary file, no old file kept aside
  }
}

TEST(AtomicCopy, CopiesWithTheSourcesModeAndReplacesTheTarget) {
  Scratch s;
  std::string bytes("a\0b\xff", 4);
  bytes += std::string((3 << 20) + 17, 'x');  // more than one chunk
  fs::path source = s.write("setup.exe", bytes);
  ::chmod(source.c_str(), 0750);
  fs::path target = s.write("dist/setup.exe", "old");
  fs::path other = s.write("other.txt", "other");
  fs::create_symlink(other, s / "dist/link.exe");

  ASSERT_TRUE(copy_file_atomic(source, target));
  EXPECT_EQ(Scratch::read(target), bytes);
  EXPECT_EQ(mode_of(target), 0750u);
  ASSERT_TRUE(copy_file_atomic(source, s / "dist/link.exe"));
  EXPECT_FALSE(fs::is_symlink(s / "dist/link.exe"));
  EXPECT_EQ(Scratch::read(other), "other");
  EXPECT_EQ(entries_in(s / "dist"), 2u);
}

TEST(AtomicCopy, RefusalsLeaveTheTargetAsItWas) {
  Scratch s;
  fs::path source = s.write("a.txt", "a");
  fs::create_symlink(source, s / "alias.txt");
  fs::create_directories(s / "folder");
  const std::vector<std::pair<fs::path, std::string>> cases{
      {s / "missing", "Cannot read " + (s / "missing").string() + ": No such file or directory"},
      {s / "folder", "Cannot read " + (s / "folder").string() + ": not a regular file"},
  };
  for (const auto& [from, text] : cases) EXPECT_EQ(copy_file_atomic(from, s / "out.txt").error().text(), text);
  // A FIFO is refused at once, not waited on until a writer comes.
  test::make_fifo(s / "pipe");
  auto piped = test::answer_before_writer(s / "pipe", [&] { return copy_file_atomic(s / "pipe", s / "out.txt"); });
  ASSERT_TRUE(piped) << "the copy waited for a writer";
  EXPECT_EQ(piped->error().text(), "Cannot read " + (s / "pipe").string() + ": not a regular file");
  EXPECT_FALSE(fs::exists(s / "out.txt"));
  // Onto itself, also through a link: copying would gain nothing and risk the file.
  for (const char* target : {"a.txt", "alias.txt"})
    EXPECT_EQ(copy_file_atomic(source, s / target).error().text(),
              source.string() + " and " + (s / target).string() + " are the same file");
  EXPECT_EQ(Scratch::read(source), "a");
  EXPECT_EQ(copy_file_atomic(source, s / "none/out.txt").error().text(),
            "Cannot create a temporary file beside " + (s / "none/out.txt").string() + ": No such file or directory");
}

}  // namespace
}  // namespace halvo::files
