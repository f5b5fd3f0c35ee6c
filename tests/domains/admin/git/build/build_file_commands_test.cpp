/*
 * Exercises the commands that empty, fill, check and create build folders, using real files in a
 * temporary project. The tests look at both the returned envelope and the disk, since a refusal
 * must also leave the files untouched. Relative paths resolve against the project folder, and
 * paths outside the allowed folders are expected to be refused.
 */
#include <unistd.h>

#include "domains/admin/git/build/build_fixture.h"
#include "platform/paths/paths.h"

namespace halvo::build::testing {
namespace {

// The `files` argument of copy_build_files.
Json pairs(const std::vector<std::pair<std::string, std::string>>& list) {
  Json out = Json::array();
  // Each pair becomes a two-element array, source first, because the command reads tuples and not
  // objects with named keys.
  for (const auto& [source, destination] : list) out.push_back(Json::array({source, destination}));
  return out;
}

// Every test starts with an empty project of its own, so the file names can repeat between tests.
class BuildFileCommands : public ::testing::Test {
 protected:
  // With the default empty list nothing is excluded and the folder is emptied completely. The
  // whole envelope is returned so that tests can check success as well as the removed names.
  Json clean(const std::string& dir, Json keep = Json::array()) {
    return commands.ok_json("clean_build_directory", {{"dirPath", dir}, {"excludeItems", keep}});
  }

  Project project;
  BuildCommands commands;
};

TEST_F(BuildFileCommands, CleaningKeepsTheExcludedNamesOnly) {
  project.write("out/keep.txt", "k");
  // Differs from the excluded name only in case and must be removed, so the test needs a
  // case-sensitive file system.
  project.write("out/Keep.TXT", "x");
  project.write("out/old.exe", "x");
  project.write("out/nested/deep/file", "x");
  project.write("outside.txt", "stays");
  // A link to a file outside the folder shows whether cleaning removes the link itself or follows
  // it.
  fs::create_symlink(project.root() / "outside.txt", project.root() / "out/link");

  // Exclusions are compared with the names directly inside the folder. "nested/deep" is a path and
  // matches none of them, so nested is removed with everything below it.
  auto e = clean("out", {"keep.txt", "nested/deep"});
  ASSERT_EQ(e["success"], true) << e;
  auto removed = e["data"].get<std::vector<std::string>>();
  // Directory entries come in no fixed order, so the names are sorted before comparing; upper case
  // sorts first, which puts "Keep.TXT" ahead of "link".
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"Keep.TXT", "link", "nested", "old.exe"}));
  EXPECT_TRUE(project.exists("out/keep.txt"));
  EXPECT_FALSE(project.exists("out/nested"));
  EXPECT_EQ(project.read("outside.txt"), "stays");  // the link went, not its target

  // Without exclusions the file kept before goes too. A further call on the empty folder succeeds
  // with an empty list, and the folder itself remains.
  EXPECT_EQ(clean("out")["data"], Json::array({"keep.txt"}));
  EXPECT_EQ(clean("out")["data"], Json::array());
  EXPECT_TRUE(fs::is_directory(project.root() / "out"));
}

TEST_F(BuildFileCommands, CleaningRefusesWhatIsNoFolderToEmpty) {
  project.write("file.txt", "x");
  EXPECT_EQ(commands.refused("clean_build_directory", {{"dirPath", "nowhere"}, {"excludeItems", Json::array()}}),
            "Directory does not exist: nowhere");
  EXPECT_EQ(commands.refused("clean_build_directory", {{"dirPath", "file.txt"}, {"excludeItems", Json::array()}}),
            "Path is not a directory: file.txt");
}

// Emptying the project, the root or the home folder would lose everything in it.
TEST_F(BuildFileCommands, CleaningIsConfined) {
  project.write("src/main.cpp", "int main() {}");
  fs::create_directories(project.root() / "repo/.git");
  // A link back to the project has a harmless name, so it is refused only if the check resolves
  // links before comparing paths.
  fs::create_directory_symlink(project.root(), project.root() / "loop");
  const std::string home = paths::home_dir()->string();
  // The working directory is covered in three spellings: ".", its absolute path and the link. The
  // empty path is reported as missing and is not taken to mean the current folder.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "Directory does not exist: "},
      {".", "Refusing to delete the working directory"},
      {project.root().string(), "Refusing to delete the working directory"},
      {"/", "Path is outside the allowed folders: /"},
      {home, "Path is outside the allowed folders: " + home},
      {"..", "Path is outside the allowed folders: .."},
      {"repo", "Refusing to delete a folder holding .git"},
      {"loop", "Refusing to delete the working directory"},
  };
  for (const auto& [dir, text] : cases) {
    auto why = commands.refused("clean_build_directory", {{"dirPath", dir}, {"excludeItems", Json::array()}});
    // Only the start of each message is compared; the folder and the full text are printed when a
    // case fails.
    EXPECT_TRUE(why.starts_with(text)) << dir << ": " << why;
  }
  // The refusals must come before any deletion, so the source file and the .git folder have to be
  // there still.
  EXPECT_EQ(project.read("src/main.cpp"), "int main() {}");
  EXPECT_TRUE(project.exists("repo/.git"));
}

TEST_F(BuildFileCommands, CopyingTriesEveryPair) {
  project.write("bundle/a.exe", "A");
  project.write("bundle/c.sig", "C");
  project.write("dist/a.exe", "old");
  // The middle pair fails, yet the pairs before and after it are copied. The first overwrites an
  // existing file and the third needs two new folders, which the command creates.
  auto e = commands.ok_json("copy_build_files", {{"files", pairs({{"bundle/a.exe", "dist/a.exe"},
                                                                  {"bundle/b.exe", "dist/b.exe"},
                                                                  {"bundle/c.sig", "dist/new/deeper/c.sig"}})}});
  EXPECT_EQ(e["error"], "Some files failed to copy: Source file does not exist: bundle/b.exe");
  EXPECT_EQ(project.read("dist/a.exe"), "A");
  EXPECT_EQ(project.read("dist/new/deeper/c.sig"), "C");

  // A folder is not copied recursively; as a source it is an error for that pair.
  e = commands.ok_json("copy_build_files",
                       {{"files", pairs({{"bundle/a.exe", "dist/x/a.exe"}, {"bundle", "dist/b"}})}});
  EXPECT_EQ(e["error"], "Some files failed to copy: Source is not a file: bundle");

  // A destination without a folder part goes straight into the project folder. The full envelope
  // shows the per-file record that accompanies a success.
  e = commands.ok_json("copy_build_files", {{"files", pairs({{"bundle/a.exe", "copy.exe"}})}});
  EXPECT_EQ(e.dump(),
            R"({"data":[{"destination":"copy.exe","error":null,"source":"bundle/a.exe","success":true}],"error":null,"success":true})");
  EXPECT_EQ(commands.ok_json("copy_build_files", {{"files", Json::array()}})["data"], Json::array());
}

TEST_F(BuildFileCommands, CopyingOntoItselfOrOutsideTheProjectIsRefused) {
  project.write("bundle/a.exe", "A");
  // The content is checked afterwards because opening the destination for writing first would
  // empty the source, as both are one file.
  auto e = commands.ok_json("copy_build_files", {{"files", pairs({{"bundle/a.exe", "bundle/a.exe"}})}});
  EXPECT_NE(e["error"].get<std::string>().find("are the same file"), std::string::npos) << e;
  EXPECT_EQ(project.read("bundle/a.exe"), "A");

  // A second temporary folder lies outside the project. The copy must fail and leave nothing at
  // the target, not even an empty file.
  test::TempDir elsewhere;
  const auto target = (elsewhere.path() / "a.exe").string();
  e = commands.ok_json("copy_build_files", {{"files", pairs({{"bundle/a.exe", target}})}});
  EXPECT_EQ(e["error"], "Some files failed to copy: Failed to copy bundle/a.exe to " + target +
                            ": Path is outside the allowed folders: " + target);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(BuildFileCommands, CopyPairsMustHaveTwoTexts) {
  // A pair of the wrong length is rejected as an invalid argument, as is a number in place of a
  // path.
  EXPECT_EQ(commands.error("copy_build_files", {{"files", Json::array({Json::array({"a", "b", "c"})})}}),
            "invalid args `files` for command `copy_build_files`: invalid length 3, expected a tuple of size 2");
  EXPECT_NE(commands.error("copy_build_files", {{"files", Json::array({Json::array({"a", 1})})}}).find("expected a string"), std::string::npos);
}

TEST_F(BuildFileCommands, SingleFileChecks) {
  project.write("empty.bin", "");
  project.write("setup.exe", std::string(1000, 'x'));
  fs::create_directories(project.root() / "folder");
  EXPECT_EQ(commands.ok_json("validate_build_file", {{"filePath", "setup.exe"}})["data"], true);
  EXPECT_EQ(commands.refused("validate_build_file", {{"filePath", "folder"}}), "Path is not a file: folder");
  EXPECT_EQ(commands.refused("validate_build_file", {{"filePath", "gone.exe"}}), "File does not exist: gone.exe");
  // Root can read files whatever their permission bits say, so this check would fail for that
  // user.
  if (::geteuid() != 0) {
    fs::permissions(project.root() / "setup.exe", fs::perms::none);
    EXPECT_EQ(commands.refused("validate_build_file", {{"filePath", "setup.exe"}}),
              "File is not readable setup.exe: Permission denied");
  }
  EXPECT_EQ(commands.ok_json("get_build_file_size", {{"filePath", "empty.bin"}})["data"], 0);
  // Works although the file may have lost its permissions above: reading a size needs access to
  // the folder, not to the content.
  EXPECT_EQ(commands.ok_json("get_build_file_size", {{"filePath", "setup.exe"}})["data"], 1000);
  // The size of a folder depends on the file system, so only the success is checked.
  EXPECT_EQ(commands.ok_json("get_build_file_size", {{"filePath", "folder"}})["success"], true);
  EXPECT_EQ(commands.refused("get_build_file_size", {{"filePath", "gone"}}),
            "Failed to get metadata for gone: No such file or directory");
}

TEST_F(BuildFileCommands, EnsuringAFolder) {
  project.write("file.txt", "x");
  EXPECT_EQ(commands.ok_json("ensure_build_directory_exists", {{"dirPath", "a/b/c"}})["data"], true);
  EXPECT_TRUE(fs::is_directory(project.root() / "a/b/c"));
  // A folder that already exists counts as success, so the command can be repeated. A regular file
  // of that name is an error and is not replaced.
  EXPECT_EQ(commands.ok_json("ensure_build_directory_exists", {{"dirPath", "a/b"}})["data"], true);
  EXPECT_EQ(commands.refused("ensure_build_directory_exists", {{"dirPath", "file.txt"}}),
            "Path exists but is not a directory: file.txt");
  EXPECT_EQ(commands.refused("ensure_build_directory_exists", {{"dirPath", "/opt/halvo-elsewhere"}}),
            "Failed to create directory /opt/halvo-elsewhere: Path is outside the allowed folders: /opt/halvo-elsewhere");
}

}  // namespace
}  // namespace halvo::build::testing
