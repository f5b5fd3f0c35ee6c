/*
 * Checks the file helpers of the cleanup tool, first as functions and then through their commands.
 * Reading and writing both pass the path rule before they touch the disk, and the rule is relative
 * to the current directory, so the fixture makes a temporary project the current directory and
 * puts a second folder beside it as the forbidden outside. Project detection and the repository
 * check also look at the current directory, which is why these tests change it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include "domains/admin/git/cleanup/register.h"
#include "domains/admin/git/cleanup/interface/files.h"
#include "domains/admin/git/cleanup/interface/git.h"
#include "domains/admin/git/git_sandbox.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::cleanup {
namespace {

namespace fs = std::filesystem;
using Json = json::Value;
using git::testing::ScopedCwd;
using ::testing::StartsWith;

// A project folder as the current directory, with a folder beside it that
// lies outside the project.
class CleanupFiles : public ::testing::Test {
 protected:
  // Creates the folder while the members are being initialised, so that it exists by the time
  // `cwd` enters it.
  static fs::path made(const fs::path& p) {
    fs::create_directories(p);
    return p;
  }
  const fs::path& project() const { return project_; }
  const fs::path& outside() const { return outside_; }

  // The order of these members matters: the folders must exist before `cwd` is built, and `cwd` is
  // destroyed first, before the temporary folder that holds them.
  test::TempDir dir{"halvo-cleanup"};
  fs::path project_ = made(dir.path() / "project");
  fs::path outside_ = made(dir.path() / "outside");
  ScopedCwd cwd{project_};
};

// Values below 10 in their unit get one decimal, larger ones none, and zero has its own text. The
// unit is chosen before rounding, so 1048575 / 1024 = 1023.999 becomes "1024 KB" and not "1.0 MB".
// TB is the largest unit: the maximum, about 2^64, divided by 2^40 gives 16777216.
TEST(CleanupFormatBytes, UnitsAndRounding) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {1, "1.0 B"},
      {9, "9.0 B"},
      {10, "10 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {10239, "10.0 KB"},  // 9.999 lies below 10, then rounds up
      {10240, "10 KB"},
      {10752, "10 KB"},  // 10.5: ties to even
      {1048575, "1024 KB"},
      {1048576, "1.0 MB"},
      {1024ull * 1024 * 1024, "1.0 GB"},
      {1024ull * 1024 * 1024 * 1024, "1.0 TB"},
      {1024ull * 1024 * 1024 * 1024 * 1024, "1024 TB"},
      {std::numeric_limits<std::uint64_t>::max(), "16777216 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_bytes(bytes), text) << bytes;
}

// The rule judges the text of a path and also where links lead. ".." is refused wherever it
// stands, even in "src/..", which would stay inside, and ".git" is refused at any depth.
TEST_F(CleanupFiles, PathRule) {
  dir.write("project/src/main.rs", "fn main() {}\n");
  dir.write("outside/secret.txt", "secret\n");
  // Two links that lead outside, one to a file and one to a folder, and one link that stays
  // inside, so that links as such are not what is refused.
  fs::create_symlink(outside() / "secret.txt", project() / "leak.txt");
  fs::create_symlink(outside(), project() / "out");
  fs::create_symlink(project() / "src" / "main.rs", project() / "inner.rs");
  fs::create_directories(project() / ".git");

  // A path that does not exist yet is still judged by the folders that do: new/file.txt is fine,
  // while out/new/file.txt is not, because `out` leads outside. The length given for the last text
  // keeps its zero byte, which would otherwise end it after "a".
  const std::pair<std::string, bool> cases[] = {
      {"src/main.rs", true},
      {"./src/main.rs", true},
      {"new/file.txt", true},
      {"", true},
      {"inner.rs", true},          // a link that stays inside
      {"../x", false},
      {"a/../b", false},
      {"src/..", false},
      {(project() / "src/main.rs").string(), false},  // absolute, even inside
      {"leak.txt", false},         // a link to a file outside
      {"out/secret.txt", false},   // through a linked folder
      {"out/new/file.txt", false}, // a new file below a linked folder
      {".git/config", false},
      {"sub/.git/hooks/pre-commit", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [path, safe] : cases) EXPECT_EQ(is_safe_path(path), safe) << path;
}

// With the current directory deleted there is no project to compare with, so even a harmless
// relative name is refused.
TEST_F(CleanupFiles, PathRuleRefusesWhenTheWorkingDirectoryIsGone) {
  fs::create_directories(project() / "gone");
  ScopedCwd inside(project() / "gone");
  fs::remove(project() / "gone");
  EXPECT_FALSE(is_safe_path("x.txt"));
}

TEST_F(CleanupFiles, ReadFileSafe) {
  dir.write("project/notes.txt", "Grüße\n");
  dir.write("project/bad.bin", std::string("\xff\xfe", 2));
  fs::create_directories(project() / "folder");

  // The result has two levels: the outer one tells success from error, the inner one whether the
  // file exists.
  auto notes = read_file_safe("notes.txt");
  ASSERT_TRUE(notes && *notes);
  EXPECT_EQ(**notes, "Grüße\n");
  // A missing file is an answer without content, not an error, and a missing parent folder counts
  // the same.
  for (const char* missing : {"missing.txt", "no/such/folder/x.txt"}) {
    auto r = read_file_safe(missing);
    ASSERT_THAT(r, IsOk());
    EXPECT_FALSE(r->has_value()) << missing;
  }
  EXPECT_EQ(read_file_safe("../outside/x").error().text(), "Unsicherer Dateipfad");
  EXPECT_EQ(read_file_safe("../x").error().text(), "Unsicherer Dateipfad");

  auto folder = read_file_safe("folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text(), "Fehler beim Lesen der Datei 'folder': Is a directory");
  // Opening a pipe that has no writer would normally block, so the file type has to be checked
  // before reading or this test would hang.
  ASSERT_EQ(::mkfifo((project() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(read_file_safe("pipe").error().text(), "Fehler beim Lesen der Datei 'pipe': not a regular file");
  // The bytes ff fe are not valid UTF-8 and cannot be returned as text. Only the start of the
  // message is compared.
  auto bad = read_file_safe("bad.bin");
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad, HasError(StartsWith("Fehler beim Lesen der Datei 'bad.bin': ")));
}

// A file far larger than any the tool opens is refused before it is read (its
// answer would take many times its size); up to 16 MiB is read.
TEST_F(CleanupFiles, ReadFileSafeRefusesHugeFiles) {
  // Resizing extends the file without writing its content, so on file systems with sparse files
  // even 1 GiB takes hardly any disk space.
  auto sparse = [&](const char* name, off_t size) {
    dir.write(std::string("project/") + name, "");
    fs::resize_file(project() / name, static_cast<std::uintmax_t>(size));
  };
  sparse("huge.bin", off_t{1} << 30);
  // The limit is inclusive: 16 << 20 = 16777216 bytes are read, and one byte more is refused.
  sparse("limit.bin", off_t{16} << 20);
  sparse("over.bin", (off_t{16} << 20) + 1);
  EXPECT_EQ(read_file_safe("huge.bin").error().text(), "Fehler beim Lesen der Datei 'huge.bin': File too large");
  EXPECT_EQ(read_file_safe("over.bin").error().text(), "Fehler beim Lesen der Datei 'over.bin': File too large");
  auto limit = read_file_safe("limit.bin");
  ASSERT_THAT(limit, IsOkAndHolds(::testing::Optional(::testing::_)));
  EXPECT_EQ((*limit)->size(), std::size_t{16} << 20);
}

TEST_F(CleanupFiles, WriteFileSafeCreatesFoldersAndReplaces) {
  ASSERT_TRUE(write_file_safe("sub/dir/notes.txt", "first version\n"));
  EXPECT_EQ(test::read_file(project() / "sub/dir/notes.txt"), "first version\n");
  // The new text is shorter than the old, so any remainder of "first version" would show if the
  // file were not replaced completely.
  ASSERT_TRUE(write_file_safe("sub/dir/notes.txt", "2"));
  EXPECT_EQ(test::read_file(project() / "sub/dir/notes.txt"), "2");
  // Line endings are written as given, with no conversion of "\r\n".
  ASSERT_TRUE(write_file_safe("top.txt", "ä\r\n"));
  EXPECT_EQ(test::read_file(project() / "top.txt"), "ä\r\n");

  // Writing through a link inside the project changes its target and keeps the link; putting a new
  // file in the link's place would lose it.
  fs::create_symlink(project() / "sub/dir/notes.txt", project() / "notes-link");
  ASSERT_TRUE(write_file_safe("notes-link", "through the link"));
  EXPECT_TRUE(fs::is_symlink(project() / "notes-link"));
  EXPECT_EQ(test::read_file(project() / "sub/dir/notes.txt"), "through the link");
}

TEST_F(CleanupFiles, WriteFileSafeRefusesWhatLeadsOutside) {
  dir.write("outside/target.txt", "untouched");
  fs::create_symlink(outside() / "target.txt", project() / "link.txt");
  fs::create_symlink(outside(), project() / "out");

  // The path is checked before folders are created. Otherwise out/new/x.txt would leave a `new`
  // folder outside even though the write is refused.
  for (const char* path : {"link.txt", "out/target.txt", "out/new/x.txt", "../outside/target.txt", "/tmp/x"})
    EXPECT_EQ(write_file_safe(path, "changed").error().text(), "Unsicherer Dateipfad") << path;
  EXPECT_EQ(test::read_file(outside() / "target.txt"), "untouched");
  EXPECT_FALSE(fs::exists(outside() / "new"));
}

// Creating the parent folders and writing the file fail with different messages: a plain file in
// the middle of the path stops the first step, a folder at its end the second.
TEST_F(CleanupFiles, WriteFileSafeReportsTheFailingStep) {
  dir.write("project/plain", "x");
  auto under_file = write_file_safe("plain/sub/child.txt", "x");
  ASSERT_FALSE(under_file);
  EXPECT_THAT(under_file, HasError(StartsWith("Fehler beim Erstellen des Verzeichnisses: ")));
  fs::create_directories(project() / "folder");
  auto onto_folder = write_file_safe("folder", "x");
  ASSERT_FALSE(onto_folder);
  EXPECT_THAT(onto_folder, HasError(StartsWith("Fehler beim Schreiben der Datei 'folder': ")));
}

// With several markers the order of checks decides: package.json wins over Cargo.toml, and Pipfile
// over go.mod.
TEST_F(CleanupFiles, DetectProjectTypeByMarkers) {
  struct Case {
    std::vector<std::string> markers;
    ProjectType expected;
  };
  const Case cases[] = {
      {{}, ProjectType::Unknown},
      {{"package.json", "Cargo.toml"}, ProjectType::Node},
      {{"Pipfile", "go.mod"}, ProjectType::Python},
      {{"pyproject.toml"}, ProjectType::Python},
      {{"Cargo.toml"}, ProjectType::Rust},
      {{"go.mod/"}, ProjectType::Go},  // a folder counts as well
      {{"composer.json"}, ProjectType::PHP},
      {{"build.gradle"}, ProjectType::Java},
  };
  for (const auto& c : cases) {
    // Every case gets a fresh folder, so markers of an earlier case cannot influence the result.
    test::TempDir folder("halvo-project-type");
    for (const auto& m : c.markers) {
      if (m.ends_with('/'))
        fs::create_directories(folder.path() / m);
      else
        folder.write(m, "");
    }
    // Declared after `folder`, so the current directory is left before the folder goes away.
    ScopedCwd in(folder.path());
    EXPECT_EQ(detect_project_type(), c.expected) << ::testing::PrintToString(c.markers);
  }
}

class CleanupFileCommands : public CleanupFiles {
 protected:
  test::CommandHarness commands{register_cleanup_commands};
};

TEST_F(CleanupFileCommands, AnswersAndArgumentErrors) {
  // `invoke` returns the answer as JSON text, so a string keeps its quotes and a missing file
  // reads as null.
  EXPECT_EQ(commands.invoke("format_bytes", {{"bytes", 10752}}), "\"10 KB\"");
  // The count must be a non-negative number: -1 is refused, and the text "10" is not converted.
  EXPECT_FALSE(commands.invoke("format_bytes", {{"bytes", -1}}));
  EXPECT_FALSE(commands.invoke("format_bytes", {{"bytes", "10"}}));

  EXPECT_EQ(commands.invoke("write_file_safe", {{"path", "a/b.txt"}, {"content", "hi"}}), "true");
  EXPECT_EQ(commands.invoke("read_file_safe", {{"path", "a/b.txt"}}), "\"hi\"");
  EXPECT_EQ(commands.invoke("read_file_safe", {{"path", "missing"}}), "null");
  EXPECT_EQ(commands.error("read_file_safe", {{"path", "../x"}}), "Unsicherer Dateipfad");
  EXPECT_FALSE(commands.invoke("write_file_safe", {{"path", "a.txt"}}));

  dir.write("project/Cargo.toml", "");
  EXPECT_EQ(commands.invoke("detect_project_type"), "\"Rust\"");
  EXPECT_EQ(commands.invoke("is_git_repository"), "false");
}

// A subfolder of the working tree counts as inside the repository. The sandbox's root, which holds
// that tree, does not.
TEST(CleanupGitDir, InsideAndOutsideARepository) {
  git::testing::GitSandbox repo;
  fs::create_directories(repo.work() / "sub");
  {
    ScopedCwd in(repo.work() / "sub");
    EXPECT_TRUE(check_git_dir(test::real_git()));
  }
  ScopedCwd out(repo.root());
  EXPECT_FALSE(check_git_dir(test::real_git()));
}

}  // namespace
}  // namespace halvo::cleanup
