// The version and version file commands: envelopes, argument refusals, the
// release-type table and the rewritten version files.
#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "release_fixture.h"

namespace halvo::release {
namespace {

using testing::Json;
namespace fs = std::filesystem;
using testing::ProjectDir;
using testing::ReleaseCommands;

// Checks the commands that compute versions and those that rewrite version files, through their
// JSON envelopes. The fixture gives each test its own project folder, and its helpers reduce an
// envelope to one string so that tables can hold results and errors side by side. The update tests
// write files into the project, pass a list of entries to `update_version_files`, then read both
// the answer and the files back. Where cargo is installed, its own reading of the manifest
// confirms the result.
class VersionCommands : public ::testing::Test, public ReleaseCommands {
 protected:
  // data on success, "error: ..." inside the envelope otherwise.
  std::string answer(std::string_view name, Json args) {
    auto e = commands.ok_json(name, std::move(args));
    // Failures inside the envelope get a prefix, so an expected error fits in the same table
    // column as a version.
    if (!e["success"].get<bool>()) return "error: " + e["error"].get<std::string>();
    // Data that is not a string is returned as its JSON text.
    return e["data"].is_string() ? e["data"].get<std::string>() : e["data"].dump();
  }
  std::string calculate(std::string type, std::string version) {
    return answer("calculate_new_version", {{"releaseType", type}, {"currentVersion", version}});
  }
  ProjectDir project;
};

TEST_F(VersionCommands, CalculateNewVersionTable) {
  struct Case {
    std::string version, type, expected;
  };
  // Raising the patch keeps "-rc" but loses ".1", since that lies behind a further dot:
  // "1.2.3-rc.1" becomes "1.2.4-rc". "3+build" is not a number, which matters for Patch alone, as
  // Minor and Major put 0 in that place. Custom returns the version as given, yet still refuses a
  // malformed one such as "v1.2.3". 4294967296 is one more than an unsigned 32-bit number can
  // hold.
  const Case cases[] = {
      {"1.2.3-rc.1", "Patch", "1.2.4-rc"},
      {"1.2.3-rc.1", "Minor", "1.3.0-rc"},
      {"1.2.3-rc.1", "Major", "2.0.0-rc"},
      {"1.2.3-rc.1", "Custom", "1.2.3-rc.1"},
      {"1.2.3+build.7", "Patch", "error: invalid digit found in string"},
      {"1.2.3+build.7", "Minor", "1.3.0"},
      {"1.2.3+build.7", "Major", "2.0.0"},
      {"1.2", "Patch", "error: Invalid version format"},
      {"v1.2.3", "Custom", "error: Invalid version format"},
      {"4294967296.0.0", "Major", "error: number too large to fit in target type"},
      {"01.02.3", "Minor", "1.3.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(calculate(c.type, c.version), c.expected) << c.version << " " << c.type;
  // Compared by prefix because the rest of the suffix is not fixed here. An existing pre-release
  // part is replaced, while build data stays in front of the new suffix.
  EXPECT_TRUE(calculate("PreRelease", "1.2.3-rc.1").starts_with("1.2.3-pre."));
  EXPECT_TRUE(calculate("PreRelease", "1.2.3+build.7").starts_with("1.2.3+build.7-pre."));
  EXPECT_EQ(commands.ok("calculate_new_version", {{"releaseType", "Patch"}, {"currentVersion", "1.2.3"}}),
            R"({"success":true,"data":"1.2.4","error":null})");
  // Variant names are case-sensitive, and a wrong one is refused before the command runs.
  EXPECT_EQ(commands.error("calculate_new_version", {{"releaseType", "minor"}, {"currentVersion", "1.2.3"}}),
            "invalid args `releaseType` for command `calculate_new_version`: unknown variant `minor`, expected one "
            "of `Patch`, `Minor`, `Major`, `PreRelease`, `Custom`");
}

TEST_F(VersionCommands, TextBumps) {
  struct Case {
    std::string command, version, expected;
  };
  // These bumps are more lenient than `calculate_new_version`: the part to raise counts as 0 when
  // it is not a number. So the patch of "1.2.3-beta" goes from 0 to 1, giving "1.2.1", and the
  // major of "v1.2.3" gives "1.0.0". Parts before the raised one are kept as text, hence "v1.3.0".
  // A fourth part is dropped, two parts are too few, and the highest 32-bit number is refused
  // instead of wrapping to 0.
  const Case cases[] = {
      {"bump_patch_version", "1.2.3", "1.2.4"},     {"bump_patch_version", "1.2.3-beta", "1.2.1"},
      {"bump_patch_version", "1.2.", "1.2.1"},      {"bump_patch_version", "1.2.3.4", "1.2.4"},
      {"bump_patch_version", "1.2", "error: Invalid version format"},
      {"bump_minor_version", "1.2.3", "1.3.0"},     {"bump_minor_version", "v1.2.3", "v1.3.0"},
      {"bump_minor_version", "1.x.3", "1.1.0"},     {"bump_major_version", "1.2.3", "2.0.0"},
      {"bump_major_version", "v1.2.3", "1.0.0"},    {"bump_major_version", "+1.2.3", "2.0.0"},
      {"bump_major_version", "4294967295.0.0", "error: Version number 4294967295 cannot be raised"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer(c.command, {{"currentVersion", c.version}}), c.expected) << c.command << " " << c.version;
}

TEST_F(VersionCommands, SmallAnswers) {
  // An empty suffix still adds the hyphen.
  EXPECT_EQ(commands.ok("add_pre_release_suffix", {{"version", "1.0.0"}, {"suffix", ""}}),
            R"({"success":true,"data":"1.0.0-","error":null})");
  // An invalid version is a successful answer of false, not an error.
  EXPECT_EQ(commands.ok("validate_version", {{"version", ""}}), R"({"success":true,"data":false,"error":null})");
  EXPECT_EQ(commands.ok("validate_version", {{"version", "1.0.0"}}), R"({"success":true,"data":true,"error":null})");
  EXPECT_EQ(commands.ok("get_version_file_types"),
            R"({"success":true,"data":["PackageJson","CargoToml","VersionTxt","Custom"],"error":null})");
  // Both entries are reported at 1.0.0 although this test writes neither file.
  EXPECT_EQ(commands.ok("discover_version_files"),
            R"({"success":true,"data":[{"path":"package.json","current_version":"1.0.0","new_version":"1.0.0",)"
            R"("file_type":"PackageJson","is_updated":false},{"path":"src-vessa/Cargo.toml","current_version":"1.0.0",)"
            R"("new_version":"1.0.0","file_type":"CargoToml","is_updated":false}],"error":null})");
  for (auto name : {"get_package_json_version", "get_cargo_toml_version", "get_version_txt_version"})
    EXPECT_EQ(commands.ok(name), R"({"success":true,"data":"1.0.0","error":null})");
  // These three report success with null data; the check at the end shows that the version.txt one
  // creates no file. A number in place of the version text is refused.
  for (auto name : {"update_package_json_version", "update_cargo_toml_version", "update_version_txt_version"}) {
    EXPECT_EQ(commands.ok(name, {{"version", "9.9.9"}}), R"({"success":true,"data":null,"error":null})");
    EXPECT_FALSE(commands.invoke(name, {{"version", 9}}));
  }
  EXPECT_EQ(commands.ok("get_version_info"),
            R"({"success":true,"data":{"current_version":"","new_version":"","release_type":"Patch",)"
            R"("is_valid":false,"files_to_update":[]},"error":null})");
  EXPECT_FALSE(fs::exists(project.root() / "version.txt"));
}

// The `new_version` of "x" is a marker: the answers must carry the command's `version` argument in
// its place.
Json entry(std::string path, std::string type) {
  return {{"path", path}, {"current_version", "1.0.0"}, {"new_version", "x"}, {"file_type", type}, {"is_updated", false}};
}

TEST_F(VersionCommands, UpdateVersionFiles) {
  project.write("package.json", R"({"version":"1.0.0","name":"app","scripts":{"dev":"x"}})");
  project.write("version.txt", "1.0.0\n");
  project.write("src-vessa/Cargo.toml", "[package]\nname = \"app\"\nversion = \"1.0.0\"\nedition = \"2021\"\n");
  project.write("custom.txt", "keep");
  // The file type picks the target, not the path: "web/package.json" rewrites the package.json at
  // the project's root and "Cargo.toml" the one under src-vessa. A Custom entry is answered but
  // not written. The last entry is a plain array, accepted with its values in field order.
  auto e = commands.ok_json(
      "update_version_files",
      {{"version", "1.1.0"},
       {"files", Json::array({entry("web/package.json", "PackageJson"), entry("version.txt", "VersionTxt"),
                              entry("Cargo.toml", "CargoToml"), entry("../custom.txt", "Custom"),
                              Json::array({"package.json", "1", "1", "PackageJson", true})})}});
  ASSERT_TRUE(e["success"].get<bool>()) << e;
  ASSERT_EQ(e["data"].size(), 5u);
  // The path comes back as it was sent, even though another file was written.
  EXPECT_EQ(e["data"][0], Json::parse(R"({"path":"web/package.json","current_version":"1.0.0","new_version":"1.1.0",)"
                                      R"("file_type":"PackageJson","is_updated":true})"));
  EXPECT_TRUE(e["data"][1]["is_updated"].get<bool>());
  EXPECT_TRUE(e["data"][2]["is_updated"].get<bool>());
  EXPECT_FALSE(e["data"][3]["is_updated"].get<bool>());
  EXPECT_TRUE(e["data"][4]["is_updated"].get<bool>());
  // The JSON is laid out anew with sorted keys, two spaces of indent and no final newline.
  EXPECT_EQ(project.read("package.json"),
            "{\n  \"name\": \"app\",\n  \"scripts\": {\n    \"dev\": \"x\"\n  },\n  \"version\": \"1.1.0\"\n}");
  // The file holds the bare version; the newline it had before is gone.
  EXPECT_EQ(project.read("version.txt"), "1.1.0");
  // Unlike package.json, the manifest keeps its layout, and the version alone changes.
  EXPECT_EQ(project.read("src-vessa/Cargo.toml"), "[package]\nname = \"app\"\nversion = \"1.1.0\"\nedition = \"2021\"\n");
  EXPECT_EQ(project.read("custom.txt"), "keep");

  // An empty list is a success with an empty answer.
  EXPECT_EQ(commands.ok("update_version_files", {{"version", "2.0.0"}, {"files", Json::array()}}),
            R"({"success":true,"data":[],"error":null})");
  // An entry with a missing field refuses the whole call while the arguments are decoded.
  EXPECT_EQ(commands.error("update_version_files",
                           {{"version", "2.0.0"}, {"files", Json::array({Json::object({{"path", "a"}})})}}),
            "invalid args `files` for command `update_version_files`: missing field `current_version`");
}

TEST_F(VersionCommands, UpdateVersionFilesStopsAtTheFirstFailure) {
  project.write("package.json", "{not json");
  project.write("version.txt", "1.0.0");
  auto e = commands.ok_json(
      "update_version_files",
      {{"version", "3.0.0"},
       {"files", Json::array({entry("version.txt", "VersionTxt"), entry("package.json", "PackageJson")})}});
  EXPECT_FALSE(e["success"].get<bool>());
  // The failed answer has no list, so a caller cannot tell from it which entries were already
  // written.
  EXPECT_TRUE(e["data"].is_null());
  EXPECT_FALSE(e["error"].get<std::string>().empty());
  EXPECT_EQ(project.read("version.txt"), "3.0.0") << "the earlier entry stays written";
  EXPECT_EQ(project.read("package.json"), "{not json");

  // A document that is no object is laid out again, without a version.
  project.write("package.json", "[1,2.5,\"\\u0001\"]");
  auto a =
      commands.ok_json("update_version_files", {{"version", ""}, {"files", Json::array({entry("p", "PackageJson")})}});
  EXPECT_TRUE(a["data"][0]["is_updated"].get<bool>());
  // There is no object to hold a version, yet the file counts as updated because it was written
  // again with indentation.
  EXPECT_EQ(project.read("package.json"), "[\n  1,\n  2.5,\n  \"\\u0001\"\n]");
  // Missing targets are no failure.
  fs::remove(project.root() / "version.txt");
  auto m =
      commands.ok_json("update_version_files", {{"version", "1"}, {"files", Json::array({entry("v", "VersionTxt")})}});
  // The missing file is reported as not updated, and it is not created either.
  EXPECT_FALSE(m["data"][0]["is_updated"].get<bool>());
  EXPECT_FALSE(fs::exists(project.root() / "version.txt"));
}


// The version cargo itself reads from the back end's manifest.
std::string cargo_version(const fs::path& backend) {
  process::SystemRunner runner;
  // `--no-deps` and `--offline` keep cargo to this manifest, without resolving or fetching
  // packages.
  process::Command cmd{.program = "cargo",
                       .args = {"metadata", "--no-deps", "--offline", "--format-version", "1"},
                       .cwd = backend,
                       .timeout = std::chrono::seconds(120)};
  auto r = runner.run(cmd);
  // Failures come back as text in place of a version, so the comparison in the test prints the
  // cause.
  if (!r) return "cannot run cargo: " + r.error().text();
  if (!r->success()) return "cargo: " + r->describe() + ": " + r->err;
  return Json::parse(r->out)["packages"][0]["version"].get<std::string>();
}

TEST_F(VersionCommands, CargoTomlVersionIsTheManifestsOwn) {
  struct Case {
    std::string before, after;  // after empty: unchanged, with a reason
    std::string reason;
  };
  // `rust-version` is there because a search for "version" alone would hit it first, and the
  // trailing comments because they must survive the rewrite. When the package inherits its
  // version, the workspace's one is raised; when it has its own, the workspace's stays at 0.1.0.
  const Case cases[] = {
      {"[package]\nname = \"app\"\nrust-version = \"1.70\"\nversion = \"1.0.0\" # keep me\nedition = \"2021\"\n",
       "[package]\nname = \"app\"\nrust-version = \"1.70\"\nversion = \"1.1.0\" # keep me\nedition = \"2021\"\n", ""},
      // The workspace's version is set where the package takes it from there.
      {"[workspace]\n\n[workspace.package]\nversion = \"1.0.0\" # shared\n\n[package]\nname = \"app\"\n"
       "version.workspace = true\nedition = \"2021\"\n",
       "[workspace]\n\n[workspace.package]\nversion = \"1.1.0\" # shared\n\n[package]\nname = \"app\"\n"
       "version.workspace = true\nedition = \"2021\"\n",
       ""},
      // A package version of its own wins over the workspace's.
      {"[workspace]\n[workspace.package]\nversion = \"0.1.0\"\n[package]\nname = \"app\"\nversion = \"1.0.0\"\n",
       "[workspace]\n[workspace.package]\nversion = \"0.1.0\"\n[package]\nname = \"app\"\nversion = \"1.1.0\"\n", ""},
      {"[package]\nname = \"app\"\nrust-version = \"1.70\"\nedition = \"2021\"\n", "",
       "Cargo.toml has no version in [package] or [workspace.package] to change"},
      {"[package]\nname = \"app\"\nversion.workspace = true\n", "",
       "Cargo.toml takes its version from the workspace (version.workspace = true), whose manifest is another file"},
      {"[package]\nname = \"app\"\nversion = 1\n", "", "The version of [package] in Cargo.toml is not a text"},
      {"[package\nversion = \"1.0.0\"\n", "", "Cargo.toml is not valid TOML: "},
  };
  for (const auto& c : cases) {
    project.write("src-vessa/Cargo.toml", c.before);
    auto e = commands.ok_json("update_version_files",
                              {{"version", "1.1.0"}, {"files", Json::array({entry("c", "CargoToml")})}});
    // A manifest that cannot be changed, even one that is not valid TOML, does not fail the
    // command: the entry says why in `reason`. A broken package.json, by contrast, ends the whole
    // call.
    ASSERT_TRUE(e["success"].get<bool>()) << e;
    const Json& answer = e["data"][0];
    EXPECT_EQ(answer["is_updated"].get<bool>(), !c.after.empty()) << c.before;
    // Without an update the file must still hold exactly what was written before the call.
    EXPECT_EQ(project.read("src-vessa/Cargo.toml"), c.after.empty() ? c.before : c.after) << c.before;
    if (c.after.empty()) {
      ASSERT_TRUE(answer.contains("reason")) << answer;
      // Compared by prefix, since the parser's own message follows the text for invalid TOML.
      EXPECT_TRUE(answer["reason"].get<std::string>().starts_with(c.reason)) << answer;
    } else {
      EXPECT_EQ(answer.size(), 5u) << "no reason key when the file was rewritten: " << answer;
    }
  }
}

TEST_F(VersionCommands, CargoReadsTheNewVersion) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not installed";
  // Cargo refuses a package without any target, so the manifest needs a source file beside it.
  project.write("src-vessa/src/main.rs", "fn main() {}\n");
  const std::string manifests[] = {
      "[package]\nname = \"app\"\nrust-version = \"1.70\"\nversion = \"1.0.0\" # keep me\nedition = \"2021\"\n",
      "[workspace]\n\n[workspace.package]\nversion = \"1.0.0\"\n\n[package]\nname = \"app\"\nversion.workspace = true\n"
      "edition = \"2021\"\n",
  };
  for (const auto& manifest : manifests) {
    project.write("src-vessa/Cargo.toml", manifest);
    // Shows that cargo accepts the manifest before the update, so a later mismatch comes from the
    // rewrite.
    ASSERT_EQ(cargo_version(project.backend()), "1.0.0");
    auto e = commands.ok_json("update_version_files",
                              {{"version", "1.2.3"}, {"files", Json::array({entry("c", "CargoToml")})}});
    EXPECT_TRUE(e["data"][0]["is_updated"].get<bool>()) << e;
    // For the second manifest this is the inherited version, so cargo has followed the change in
    // `[workspace.package]`.
    EXPECT_EQ(cargo_version(project.backend()), "1.2.3") << project.read("src-vessa/Cargo.toml");
  }
}

TEST_F(VersionCommands, VersionFilesThatAreLinksAreWrittenThrough) {
  project.write("real_version.txt", "1.0.0");
  project.write("web/package.json", R"({"version":"1.0.0"})");
  project.write("src-vessa/manifests/Cargo.toml", "[package]\nname = \"app\"\nversion = \"1.0.0\"\n");
  // Relative link targets are resolved from the folder of the link, so the one for Cargo.toml
  // starts at src-vessa. `create_symlink` throws if the link's path is taken, so the project must
  // not hold these three files yet.
  fs::create_symlink("real_version.txt", project.root() / "version.txt");
  fs::create_symlink("web/package.json", project.root() / "package.json");
  fs::create_symlink("manifests/Cargo.toml", project.backend() / "Cargo.toml");
  auto e = commands.ok_json(
      "update_version_files",
      {{"version", "1.1.0"},
       {"files", Json::array({entry("v", "VersionTxt"), entry("p", "PackageJson"), entry("c", "CargoToml")})}});
  ASSERT_TRUE(e["success"].get<bool>()) << e;
  for (const auto& f : e["data"]) EXPECT_TRUE(f["is_updated"].get<bool>()) << f;
  // A write that replaced the path with a new file would turn the link into an ordinary file and
  // leave the real one at 1.0.0.
  for (const char* link : {"version.txt", "package.json", "src-vessa/Cargo.toml"})
    EXPECT_TRUE(fs::is_symlink(project.root() / link)) << link;
  EXPECT_EQ(project.read("real_version.txt"), "1.1.0");
  EXPECT_EQ(project.read("web/package.json"), "{\n  \"version\": \"1.1.0\"\n}");
  EXPECT_EQ(project.read("src-vessa/manifests/Cargo.toml"), "[package]\nname = \"app\"\nversion = \"1.1.0\"\n");

  // A link that leads out of the project is refused and the file behind it stays.
  test::TempDir outside{"halvo-outside"};
  outside.write("version.txt", "9.9.9");
  // Removes the link itself, not the file it points to.
  fs::remove(project.root() / "version.txt");
  fs::create_symlink(outside.path() / "version.txt", project.root() / "version.txt");
  auto refused = commands.ok_json("update_version_files",
                                  {{"version", "2.0.0"}, {"files", Json::array({entry("v", "VersionTxt")})}});
  // Leaving the project fails the whole command, unlike a missing target, which is just reported
  // as not updated.
  EXPECT_FALSE(refused["success"].get<bool>());
  EXPECT_NE(refused["error"].get<std::string>().find("outside the allowed folders"), std::string::npos) << refused;
  EXPECT_EQ(test::read_file(outside.path() / "version.txt"), "9.9.9");
  EXPECT_TRUE(fs::is_symlink(project.root() / "version.txt"));
}

}  // namespace
}  // namespace halvo::release
