/*
 * Drives the build configuration, version, status and platform commands and compares the JSON
 * envelopes they return with expected texts. Each test writes its files under a fresh project
 * folder, and the relative paths in the commands resolve against that folder. Some tests also call
 * the functions underneath directly, because the post-build defaults and the post-build version
 * lookup follow other rules than the commands. Environment variables, the working directory and
 * the platform are replaced through scoped objects, so their order and lifetime inside a test
 * matter.
 */
#include <gmock/gmock.h>

#include "domains/admin/git/build/build_fixture.h"
#include "domains/admin/git/build/services/build_config.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::build::testing {
namespace {

using ::testing::StartsWith;

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by the
// next. The project is declared first and therefore exists before the commands object and outlives
// it.
class BuildConfigCommands : public ::testing::Test {
 protected:
  // Returns a complete configuration in which the given top-level keys replace the defaults. It
  // passes validation only if the test has created the folder "bundle", because bundle_dir must
  // exist on disk.
  Json config(Json changes = Json::object()) const {
    Json c = {{"version", "1.2.3"},      {"platform", "windows-x86_64"},
              {"dist_dir", "./updater/"}, {"vessa_release_dir", "./src-vessa/target/release/"},
              {"bundle_dir", "bundle"},  {"updater_url", "https://example.invalid/releases"},
              {"auto_cleanup", true},    {"backup_git", true},
              {"auto_build", false}};
    c.update(changes);
    return c;
  }

  Project project;
  BuildCommands commands;
};

TEST_F(BuildConfigCommands, DefaultConfigurationWithAndWithoutShellConfigFile) {
  // Clears the variable so that a value set on the machine running the tests cannot replace the
  // built-in address.
  env::ScopedOverride url("HALVO_UPDATER_BASE_URL", std::nullopt);
  auto e = commands.ok_json("get_default_build_service_config");
  // Parsing and dumping sorts the keys alphabetically, so this comparison fixes the values but not
  // the order in which they were sent. The raw text is checked for that below.
  EXPECT_EQ(e.dump(),
            R"({"data":{"auto_build":true,"auto_cleanup":true,"backup_git":true,"bundle_dir":"./src-vessa/target/release/bundle",)"
            R"("dist_dir":"./updater/","platform":"windows-x86_64","updater_url":"https://github.com/halvo/halvo/releases/latest/download",)"
            R"("version":"","vessa_release_dir":"./src-vessa/target/release/"},"error":null,"success":true})");
  // Key order as the front end receives it.
  auto text = commands.ok("get_default_build_service_config");
  EXPECT_TRUE(text.starts_with(R"({"success":true,"data":{"version":"","platform":"windows-x86_64","dist_dir")")) << text;

  project.write("src-vessa/vessa.conf.json", R"({"version":" 2.0.0 "})");
  // The version is passed on with its spaces; this command does not trim it.
  EXPECT_EQ(commands.ok_json("get_default_build_service_config")["data"]["version"], " 2.0.0 ");
}

TEST_F(BuildConfigCommands, UpdaterAddressIsASetting) {
  env::ScopedOverride url("HALVO_UPDATER_BASE_URL", "http://127.0.0.1:9/releases");
  EXPECT_EQ(commands.ok_json("get_default_build_service_config")["data"]["updater_url"], "http://127.0.0.1:9/releases");
  // The same variable also feeds the post-build defaults, so both paths must agree on the address.
  EXPECT_EQ(resolve_build_dirs(test::process_outside()).updater_url, "http://127.0.0.1:9/releases");
}

TEST_F(BuildConfigCommands, PostBuildDefaultsTakeTheUpdaterDirectoryFromTheEnvironment) {
  {
    // The braces end this override before the next one on the same variable begins.
    env::ScopedOverride dist("UPDATER_DIST_DIR", std::nullopt);
    auto c = resolve_build_dirs(test::process_outside());
    EXPECT_EQ(c.dist_dir, "./updater/public/releases/");
    EXPECT_EQ(c.bundle_dir, "./src-vessa/target/release/bundle/");
    // Here the release folder is the bundle folder itself, whereas the command's default
    // configuration uses its parent, ./src-vessa/target/release/.
    EXPECT_EQ(c.vessa_release_dir, "./src-vessa/target/release/bundle/");
    EXPECT_FALSE(c.backup_git);
    EXPECT_TRUE(c.auto_cleanup && c.auto_build);
  }
  env::ScopedOverride dist("UPDATER_DIST_DIR", "/srv/releases");
  EXPECT_EQ(resolve_build_dirs(test::process_outside()).dist_dir, "/srv/releases");
  // A variable that is set but empty counts as a value: dist_dir becomes "" and does not fall back
  // to ./updater/public/releases/.
  env::ScopedOverride empty("UPDATER_DIST_DIR", "");
  EXPECT_EQ(resolve_build_dirs(test::process_outside()).dist_dir, "");
}

// The two version lookups differ in their candidates and in how a bad file counts.
TEST_F(BuildConfigCommands, VersionLookups) {
  EXPECT_EQ(commands.refused("read_build_version_from_vessa"),
            "Could not find or read vessa.conf.json in any of the expected locations");
  EXPECT_EQ(read_config_version().error().text(), "vessa.conf.json not found in any expected location");

  // The command passes over a file with an empty version and goes on to vessa.conf.json, giving
  // 1.4.2. read_config_version reports the fault of the src-vessa file instead, although a good
  // version lies next to it.
  project.write("src-vessa/vessa.conf.json", R"({"version":""})");
  project.write("vessa.conf.json", R"({"version":"1.4.2"})");
  EXPECT_EQ(commands.ok_json("read_build_version_from_vessa")["data"], "1.4.2");
  EXPECT_EQ(read_config_version().error().text(), "Version field not found or empty");

  project.write("src-vessa/vessa.conf.json", "{not json");
  EXPECT_EQ(commands.ok_json("read_build_version_from_vessa")["data"], "1.4.2");
  EXPECT_THAT(read_config_version(), HasError(StartsWith("Failed to parse JSON: ")));

  // A version that is a number is treated like a missing one; 3 is not turned into "3".
  project.write("src-vessa/vessa.conf.json", R"({"version":3})");
  EXPECT_EQ(read_config_version().error().text(), "Version field not found or empty");

  // The file has to go first, since a folder cannot be created where a regular file of that name
  // exists. A folder in its place is found but cannot be read, which separates the read error from
  // "not found".
  fs::remove(project.root() / "src-vessa/vessa.conf.json");
  fs::create_directories(project.root() / "src-vessa/vessa.conf.json");
  EXPECT_THAT(read_config_version(), HasError(StartsWith("Failed to read src-vessa/vessa.conf.json: ")));
  EXPECT_EQ(commands.ok_json("read_build_version_from_vessa")["data"], "1.4.2");
}

TEST_F(BuildConfigCommands, VersionTwoFoldersUpIsFoundOnlyByTheScreensLookup) {
  fs::create_directories(project.root() / "a/b");
  project.write("src-vessa/vessa.conf.json", R"({"version":"9.9.9"})");
  // From a/b the file is at ../../src-vessa/vessa.conf.json, a place only the command looks in.
  git::testing::ScopedCwd deeper(project.root() / "a/b");
  EXPECT_EQ(commands.ok_json("read_build_version_from_vessa")["data"], "9.9.9");
  EXPECT_EQ(read_config_version().error().text(), "vessa.conf.json not found in any expected location");
}

TEST_F(BuildConfigCommands, ValidationRulesInOrder) {
  // With the folder in place, the cases that keep bundle_dir can fail only for the value they
  // change.
  fs::create_directories(project.root() / "bundle");
  EXPECT_EQ(commands.ok_json("validate_build_service_config", {{"config", config()}}).dump(),
            R"({"data":true,"error":null,"success":true})");
  // Blank text counts as empty, be it spaces or a tab. The second case empties both version and
  // platform and expects the version message, which shows that version is checked first.
  const std::vector<std::pair<Json, std::string>> cases{
      {{{"version", "  "}}, "Version cannot be empty"},
      {{{"version", ""}, {"platform", ""}}, "Version cannot be empty"},
      {{{"platform", "\t"}}, "Platform cannot be empty"},
      {{{"updater_url", " "}}, "Updater URL cannot be empty"},
      {{{"bundle_dir", "missing/bundle"}}, "Bundle directory does not exist: missing/bundle"},
  };
  for (const auto& [changes, text] : cases)
    EXPECT_EQ(commands.refused("validate_build_service_config", {{"config", config(changes)}}), text) << changes;
}

TEST_F(BuildConfigCommands, ConfigurationReaderWantsAllNineKeys) {
  // The reader has no default for a missing key: leaving out one flag rejects the whole argument,
  // and the message names the key.
  auto lacking = config();
  lacking.erase("auto_build");
  EXPECT_EQ(commands.error("validate_build_service_config", {{"config", lacking}}),
            "invalid args `config` for command `validate_build_service_config`: missing field `auto_build`");
  // From here on the argument is read successfully and validation runs, so the bundle folder must
  // exist. Unknown keys are ignored.
  fs::create_directories(project.root() / "bundle");
  EXPECT_EQ(commands.ok_json("validate_build_service_config", {{"config", config({{"extra", 1}})}})["data"], true);
  // The reader also takes an array in field order. The fifth entry lands in bundle_dir, which is
  // why it must name the existing folder while "d" and "r" need not exist.
  Json positional = Json::array({"1.0.0", "windows-x86_64", "d", "r", "bundle", "u", true, false, true});
  EXPECT_EQ(commands.ok_json("validate_build_service_config", {{"config", positional}})["data"], true);
}

TEST_F(BuildConfigCommands, StatusRecordMapsStagesAndClampsProgress) {
  // Stage names must match exactly. Anything unknown becomes Initializing, including the output
  // spelling "Completed" and the hyphenated "copying-files".
  const std::vector<std::pair<std::string, std::string>> stages{
      {"reading_version", "ReadingVersion"},   {"validating_paths", "ValidatingPaths"},
      {"cleaning_directory", "CleaningDirectory"}, {"generating_updater_config", "GeneratingUpdaterConfig"},
      {"copying_files", "CopyingFiles"},       {"completed", "Completed"},
      {"failed", "Failed"},                    {"initializing", "Initializing"},
      {"Completed", "Initializing"},           {"copying-files", "Initializing"}};
  for (const auto& [sent, written] : stages)
    EXPECT_EQ(commands.ok_json("get_build_service_status",
                               {{"stage", sent}, {"message", "m"}, {"progress", 1}})["data"]["stage"],
              written)
        << sent;
  // Progress is held between 0 and 100, so -5 gives 0.0 and 150 gives 100.0, while 42.5 passes
  // unchanged.
  const std::vector<std::pair<double, std::string>> progress{{-5, "0.0"}, {150, "100.0"}, {42.5, "42.5"}};
  for (const auto& [sent, written] : progress) {
    auto text =
        commands.ok("get_build_service_status", {{"stage", "completed"}, {"message", "Fertig"}, {"progress", sent}});
    // The raw text is searched because a parsed number would not show whether 100 was written as
    // 100.0. It also fixes the order message, progress, timestamp.
    EXPECT_NE(text.find(R"("message":"Fertig","progress":)" + written + R"(,"timestamp":")"), std::string::npos) << text;
  }
  // A failed stage is only data in the record; the command that reports it still succeeds, and an
  // empty message is accepted.
  auto status = commands.ok_json("get_build_service_status", {{"stage", "failed"}, {"message", ""}, {"progress", 150}});
  EXPECT_EQ(status["success"], true);
  EXPECT_EQ(status["data"]["progress"], 100.0);
  EXPECT_TRUE(status["data"]["timestamp"].get<std::string>().ends_with("+00:00")) << status;
  // Text is not converted to a number: "1" is rejected with an error that mentions progress.
  EXPECT_NE(commands.error("get_build_service_status", {{"stage", "x"}, {"message", "m"}, {"progress", "1"}}).find("progress"),
            std::string::npos);
}

TEST_F(BuildConfigCommands, ThisSystemIsNotSupportedForPostBuildWork) {
  auto info = commands.ok_json("get_build_platform_info")["data"];
  EXPECT_EQ(info["name"], "linux");
  EXPECT_EQ(info["supported"], false);
  // The architecture is taken from the host, so the test does not depend on the processor it runs
  // on.
  EXPECT_EQ(info["build_target"], "linux-" + host_platform(test::FixedSettings{}).arch);
  EXPECT_EQ(info["file_extensions"], Json::array({".AppImage", ".deb", ".rpm", ".tar.gz"}));
  EXPECT_EQ(commands.refused("validate_build_platform"),
            "Platform 'linux' is not supported for postbuild operations. Currently only Windows is supported.");
}

TEST_F(BuildConfigCommands, WindowsIsSupported) {
  // Swaps the platform for the rest of this test; only the architecture in build_target still
  // comes from the host.
  ScopedPlatform windows(windows_platform("C:\\Users\\ada"));
  auto text = commands.ok("get_build_platform_info");
  EXPECT_EQ(text, R"({"success":true,"data":{"name":"windows","supported":true,"build_target":"windows-)" +
                      host_platform(test::FixedSettings{}).arch + R"(","file_extensions":[".exe",".msi",".zip",".sig"]},"error":null})");
  EXPECT_EQ(commands.ok_json("validate_build_platform")["data"], true);
}

TEST_F(BuildConfigCommands, KnownPlatformsAreAFixedList) {
  // The list does not depend on the running system: Windows is marked as supported here even on
  // Linux. Its file extensions are also shorter than those of the platform info, without .zip and
  // .tar.gz.
  EXPECT_EQ(
      commands.ok("get_supported_build_platforms"),
      R"({"success":true,"data":[)"
      R"({"name":"windows-x86_64","supported":true,"build_target":"windows-x86_64","file_extensions":[".exe",".msi",".sig"]},)"
      R"({"name":"macos-x86_64","supported":false,"build_target":"macos-x86_64","file_extensions":[".app",".dmg",".pkg"]},)"
      R"({"name":"linux-x86_64","supported":false,"build_target":"linux-x86_64","file_extensions":[".AppImage",".deb",".rpm"]}],)"
      R"("error":null})");
}

TEST(BuildPlatform, WindowsToolFoldersComeFromTheUsersProfile) {
  auto p = windows_platform("C:\\Users\\ada");
  // Three folders are derived from the profile path and the two nodejs folders are fixed.
  // Comparing vectors fixes their order too, which matters because they are joined into a search
  // path.
  EXPECT_EQ(p.tool_folders, (std::vector<std::string>{"C:\\Users\\ada\\AppData\\Roaming\\npm", "C:\\Program Files\\nodejs",
                                                      "C:\\Program Files (x86)\\nodejs", "C:\\Users\\ada\\AppData\\Local\\pnpm",
                                                      "C:\\Users\\ada\\AppData\\Roaming\\pnpm"}));
  // The bare name is tried before the .cmd form; on the Linux host below there is only the bare
  // name.
  EXPECT_EQ(p.program_forms("npx"), (std::vector<std::string>{"npx", "npx.cmd"}));
  // The existing PATH stays in front, so a program found there wins over one in the tool folders,
  // which are appended with semicolons.
  EXPECT_EQ(p.search_path("C:\\bin"), "C:\\bin;" + [&] {
    std::string joined;
    for (const auto& f : p.tool_folders) joined += (joined.empty() ? "" : ";") + f;
    return joined;
  }());
  // An empty PATH adds no empty entry (which would mean the working directory).
  EXPECT_EQ(Platform{}.search_path(""), "");
  EXPECT_EQ(host_platform(test::FixedSettings{}).program_forms("npm"), (std::vector<std::string>{"npm"}));
}

}  // namespace
}  // namespace halvo::build::testing
