/*
 * Runs `generate_build_updater_config` on its own, without the rest of a post-build run. The
 * command picks the bundle subfolder and file name from platform and version, reads the signature
 * file there, and writes a manifest with that signature and the download address. The installer
 * itself is not needed, so these tests write signature files alone. Refusals come back in the
 * envelope's `error`, and a missing argument fails the command before that.
 */
#include "domains/admin/git/build/build_fixture.h"
#include "support/regex.h"

namespace halvo::build::testing {
namespace {

class UpdaterManifestCommand : public ::testing::Test {
 protected:
  // Returns the whole envelope, also for a refusal, so tests can read `error` from it. Relative
  // output paths resolve against the project folder.
  Json generate(const std::string& platform, const std::string& output, const std::string& url = "https://dl.invalid/r") {
    return commands.ok_json("generate_build_updater_config", {{"version", "1.4.2"},
                                                              {"bundleDir", "bundle"},
                                                              {"updaterUrl", url},
                                                              {"platform", platform},
                                                              {"outputPath", output}});
  }

  Project project;
  BuildCommands commands;
};

TEST_F(UpdaterManifestCommand, WritesTheManifestTheUpdaterReads) {
  // The blanks before and the newline after the signature must be gone in the manifest. The
  // folders out/new do not exist yet and are created by the command.
  project.write("bundle/nsis/Halvo_1.4.2_x64-setup.exe.sig", "  dW50cnVzdGVk\n");
  auto e = generate("windows-x86_64", "out/new/updater.json");
  EXPECT_EQ(e.dump(), R"({"data":"Updater configuration generated successfully","error":null,"success":true})");
  const auto text = project.read("out/new/updater.json");
  // Matches the whole file, which fixes the key order, the indentation and the absence of a final
  // newline. Only the date varies; its fraction may be missing or have 3, 6 or 9 digits.
  const std::string pattern =
      "\\{\n"
      "  \"version\": \"1\\.4\\.2\",\n"
      "  \"notes\": \"Automated release for 1\\.4\\.2\",\n"
      "  \"pub_date\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{3}|\\.\\d{6}|\\.\\d{9})?\\+00:00\",\n"
      "  \"platforms\": \\{\n"
      "    \"windows-x86_64\": \\{\n"
      "      \"signature\": \"dW50cnVzdGVk\",\n"
      "      \"url\": \"https://dl\\.invalid/r/Halvo_1\\.4\\.2_x64-setup\\.exe\"\n"
      "    \\}\n"
      "  \\}\n"
      "\\}";
  EXPECT_TRUE(regex::Regex::must(pattern).full_match(text).has_value()) << text;
}

TEST_F(UpdaterManifestCommand, PlatformFoldersAndAddressJoining) {
  // The platform decides both folder and file ending: macos reads from `dmg`, linux from
  // `appimage`.
  project.write("bundle/dmg/Halvo_1.4.2_x64.dmg.sig", "mac");
  project.write("bundle/appimage/Halvo_1.4.2_x64.AppImage.sig", "lin");
  // The base address is joined with a slash and is not normalised, so one that already ends in a
  // slash yields two in a row.
  generate("macos-x86_64", "mac.json", "https://dl.invalid/r/");
  auto mac = Json::parse(project.read("mac.json"));
  EXPECT_EQ(mac["platforms"]["macos-x86_64"]["url"], "https://dl.invalid/r//Halvo_1.4.2_x64.dmg");
  EXPECT_EQ(mac["platforms"]["macos-x86_64"]["signature"], "mac");
  generate("linux-x86_64", "lin.json");
  auto lin = Json::parse(project.read("lin.json"));
  EXPECT_EQ(lin["platforms"].size(), 1u);
  EXPECT_EQ(lin["platforms"]["linux-x86_64"]["signature"], "lin");
}

TEST_F(UpdaterManifestCommand, RefusalsWriteNothing) {
  // "darwin" is not accepted as another name for "macos".
  EXPECT_EQ(generate("darwin-x86_64", "u.json")["error"], "Unsupported platform: darwin-x86_64");
  // A manifest without its signature would be refused by every updater.
  auto missing = generate("windows-x86_64", "u.json")["error"].get<std::string>();
  EXPECT_EQ(missing, "Failed to read signature file: bundle/nsis/Halvo_1.4.2_x64-setup.exe.sig: No such file or directory");
  EXPECT_FALSE(project.exists("u.json"));

  // The signature now exists, so the remaining refusals come from the output path alone.
  project.write("bundle/nsis/Halvo_1.4.2_x64-setup.exe.sig", "sig");
  project.write("taken", "a file");
  // The parent of the output is a plain file, so the folder cannot be made. This message comes
  // without the "Failed to write" prefix that the two cases below carry.
  EXPECT_EQ(generate("windows-x86_64", "taken/updater.json")["error"], "Path exists but is not a directory: taken");
  EXPECT_EQ(generate("windows-x86_64", "/etc/updater.json")["error"],
            "Failed to write updater config to /etc/updater.json: Path is outside the allowed folders: /etc/updater.json");
  EXPECT_EQ(generate("windows-x86_64", "")["error"], "Failed to write updater config to : Path is empty");
}

TEST_F(UpdaterManifestCommand, EveryArgumentIsRequired) {
  // Leaves out just `outputPath`; the values given are not looked at, as even the platform "p"
  // draws no complaint.
  auto why = commands.error("generate_build_updater_config",
                            {{"version", "1"}, {"bundleDir", "b"}, {"updaterUrl", "u"}, {"platform", "p"}});
  EXPECT_EQ(why, "invalid args `outputPath` for command `generate_build_updater_config`: command "
                 "generate_build_updater_config missing required key outputPath");
}

}  // namespace
}  // namespace halvo::build::testing
