// Version rules: the format check, the strict and the text bumps, the
// pre-release stamp and the current version from the version files.
#include <gtest/gtest.h>

#include "domains/admin/git/release/services/version_service.h"
#include "release_fixture.h"
#include "support/time/clock.h"

namespace halvo::release {
namespace {

using testing::ProjectDir;

// Flattens a result into one string, the value or "error: " plus the error's text, so one table
// cell can hold either outcome and a failed call shows its message in the mismatch.
std::string outcome(const Result<std::string>& r) { return r ? *r : "error: " + r.error().text(); }

TEST(VersionService, FormatCheck) {
  // Leading zeros and decimal digits outside ASCII pass too. Passing here does not mean every bump
  // succeeds: "1.2.3+build.5" is valid, yet its patch bump below is an error.
  for (std::string_view good : {"1.2.3", "1.2.3-rc.1", "1.2.3+build.5", "1.2.3-rc.1+build.5", "01.2.3",
                                "\u0661.\u0662.\u0663"})
    EXPECT_TRUE(*is_valid_semver(good)) << good;
  // A bad format is a false value, not an error, hence the plain dereference. A trailing blank or
  // newline counts as a mismatch.
  for (std::string_view bad : {"", "1.2", "v1.2.3", "1.2.3 ", "1.2.3\n", "1.2.3-", "1.2.3+", "1.2.3.4", "1.2.3-rc..1"})
    EXPECT_FALSE(*is_valid_semver(bad)) << bad;
}

TEST(VersionService, StrictBumps) {
  struct Case {
    std::string version, patch, minor, major;
  };
  const std::string digit = "error: invalid digit found in string";
  // 4294967296 is one past the largest unsigned 32-bit value. 4294967295 still parses and fails
  // only when it is to be raised.
  const std::string large = "error: number too large to fit in target type";
  // The expected values follow from a split at dots where the first three pieces count and the
  // third is cut at its first dash. "1.2.3-rc.1" gives 1, 2, "3-rc" and 1, so "-rc" survives and
  // ".1" is dropped. "1.2.3+build.5" has "3+build" as its third piece, which is no number, but
  // only the patch bump reads it. A bump parses no number to the right of the one it raises, so
  // "1.x.3" still has a major bump.
  const Case cases[] = {
      {"1.2.3", "1.2.4", "1.3.0", "2.0.0"},
      {"1.2.3-beta", "1.2.4-beta", "1.3.0-beta", "2.0.0-beta"},
      {"1.2.3-rc-2", "1.2.4-rc-2", "1.3.0-rc-2", "2.0.0-rc-2"},
      {"1.2.3-beta+exp", "1.2.4-beta+exp", "1.3.0-beta+exp", "2.0.0-beta+exp"},
      {"1.2.3-rc.1", "1.2.4-rc", "1.3.0-rc", "2.0.0-rc"},
      {"1.2.3+build.5", digit, "1.3.0", "2.0.0"},
      {"1.2.3.4", "1.2.4", "1.3.0", "2.0.0"},
      {"1.x.3", digit, digit, "2.0.0"},
      {"01.02.03", "1.2.4", "1.3.0", "2.0.0"},
      {"+1.2.3", "1.2.4", "1.3.0", "2.0.0"},
      {"1.2.-rc", "error: cannot parse integer from empty string", "1.3.0-rc", "2.0.0-rc"},
      {"+.2.3", digit, digit, digit},
      {"4294967296.0.0", large, large, large},
      {"1.2", "error: Invalid version format for patch bump", "error: Invalid version format for minor bump",
       "error: Invalid version format for major bump"},
      // No wrap past the 32-bit range: the number is named.
      {"4294967295.4294967295.4294967295", "error: Version number 4294967295 cannot be raised",
       "error: Version number 4294967295 cannot be raised", "error: Version number 4294967295 cannot be raised"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(bump_patch(c.version)), c.patch) << c.version;
    EXPECT_EQ(outcome(bump_minor(c.version)), c.minor) << c.version;
    EXPECT_EQ(outcome(bump_major(c.version)), c.major) << c.version;
  }
}

TEST(VersionService, PreReleaseStamp) {
  // The 999 milliseconds show that the stamp is cut to whole seconds, not rounded up to
  // 1700000001.
  time::TestClock clock(time::Instant{} + std::chrono::seconds(1700000000) + std::chrono::milliseconds(999));
  EXPECT_EQ(outcome(make_pre_release_version("1.2.3-beta.1", clock)), "1.2.3-pre.1700000000");
  // Without a dash nothing is cut off, so the build part stays and the stamp follows it.
  EXPECT_EQ(outcome(make_pre_release_version("1.2.3+build.7", clock)), "1.2.3+build.7-pre.1700000000");
  // The format is not checked: with nothing before the dash, the stamp alone comes back.
  EXPECT_EQ(outcome(make_pre_release_version("-x", clock)), "-pre.1700000000");
  // A clock before the epoch has to give an error, not a negative stamp.
  time::TestClock early(time::Instant{} - std::chrono::seconds(5));
  EXPECT_EQ(outcome(make_pre_release_version("1.2.3", early)), "error: second time provided was later than self");
}

TEST(VersionService, VersionFileReaders) {
  ProjectDir project;
  project.write("Cargo.toml",
                "[workspace]\nversion = \"9.9.9\"\n\n[package]\nname = \"app\"\n# comment\nversion = \"0.4.1\"\n");
  // The [package] version wins although the [workspace] one stands first in the file.
  EXPECT_EQ(outcome(read_cargo_toml_version("../Cargo.toml")), "0.4.1");
  project.write("dep.toml", "[dependencies]\nserde = { version = \"1.0\" }\n");
  EXPECT_EQ(outcome(read_cargo_toml_version("../dep.toml")), "1.0");
  project.write("none.toml", "[package]\nname = \"x\"\n");
  EXPECT_EQ(outcome(read_cargo_toml_version("../none.toml")), "error: Version not found in ../none.toml");
  // A version that is a number is reported just like a missing one.
  project.write("n.json", R"({"version": 3})");
  EXPECT_EQ(outcome(read_package_json_version("../n.json")), "error: Version not found in ../n.json");
  project.write("bom.json", "\xEF\xBB\xBF{\"version\":\"1.0.0\"}");
  EXPECT_TRUE(outcome(read_package_json_version("../bom.json")).starts_with("error: ")) << "a byte-order mark is no JSON";
  EXPECT_EQ(outcome(read_package_json_version("../missing.json")), "error: No such file or directory");
  project.write("raw.txt", std::string("\xff\xfe", 2));
  EXPECT_EQ(outcome(read_version_txt("../raw.txt")), "error: stream did not contain valid UTF-8");
}

TEST(VersionService, CurrentVersionLookup) {
  ProjectDir project;
  // Finding no version file is a success with empty versions and is_valid false, so callers must
  // look at the fields, not only at the result.
  auto none = read_current_version();
  ASSERT_THAT(none, IsOk());
  EXPECT_EQ(halvo::json::to_text(*none),
            R"({"current_version":"","new_version":"","release_type":"Patch","is_valid":false,"files_to_update":[]})");

  project.write("package.json", R"({"name":"app","version":"2.0.0"})");
  project.write("version.txt", "1.9.0\n");
  // package.json decides the current version, while version.txt keeps its own 1.9.0 in the list.
  // Nothing is bumped here, so each new_version equals its current one.
  EXPECT_EQ(halvo::json::to_text(*read_current_version()),
            R"({"current_version":"2.0.0","new_version":"2.0.0","release_type":"Patch","is_valid":true,)"
            R"("files_to_update":[{"path":"package.json","current_version":"2.0.0","new_version":"2.0.0",)"
            R"("file_type":"PackageJson","is_updated":false},{"path":"version.txt","current_version":"1.9.0",)"
            R"("new_version":"1.9.0","file_type":"VersionTxt","is_updated":false}]})");

  // A version that is no string gives no entry; version.txt takes over.
  project.write("package.json", R"({"version":2})");
  auto fallback = read_current_version();
  EXPECT_EQ(fallback->current_version, "1.9.0");
  ASSERT_EQ(fallback->files_to_update.size(), 1u);

  // An empty package.json version leaves the current version to version.txt.
  project.write("package.json", R"({"version":""})");
  auto empty = read_current_version();
  EXPECT_EQ(empty->current_version, "1.9.0");
  // An empty string is still a string, so package.json keeps its entry, unlike the number 2 above,
  // which left one entry.
  EXPECT_EQ(empty->files_to_update.size(), 2u);
}

}  // namespace
}  // namespace halvo::release
