// The Cargo side: the manifest pin, the listing with `cargo outdated`, and
// cargo-audit's report. cargo-outdated and cargo-audit are stand-ins on PATH
// that print recorded outputs (their databases cannot be fetched here).
#include <gtest/gtest.h>

#include "deps_fixture.h"
#include "domains/admin/dependencies_update/services/audit.h"
#include "domains/admin/dependencies_update/services/cargo_manifest.h"
#include "domains/admin/dependencies_update/services/listings.h"
#include "platform/env/env.h"
#include "testkit/result_matchers.h"

namespace halvo::dependencies_update {
namespace {

using testing::DepsProject;
namespace fs = std::filesystem;

// The whole text is compared, so comments, spacing, feature lists and neighbouring entries must
// come back byte for byte. Only the version value is written anew, with double quotes: '0.7.4'
// becomes "0.8.1".
TEST(CargoPin, OnlyTheVersionOfTheOneEntryChanges) {
  struct Case {
    std::string before, after;
  };
  // The row with accented letters has two-byte characters before and after the entry. An edit
  // position counted in characters instead of bytes would land one byte early there, because of
  // the one such letter before it.
  const Case cases[] = {
      {"[dependencies]\nsqlx = \"0.7\" # db\nserde = \"1\"\n", "[dependencies]\nsqlx = \"0.8.1\" # db\nserde = \"1\"\n"},
      {"[dependencies]\nsqlx = {version=\"0.7\", features=[\"x\"]}\n",
       "[dependencies]\nsqlx = {version=\"0.8.1\", features=[\"x\"]}\n"},
      {"# top\n[dependencies.sqlx]\nfeatures = [\n  \"postgres\", # pg\n]\nversion = '0.7.4'\n",
       "# top\n[dependencies.sqlx]\nfeatures = [\n  \"postgres\", # pg\n]\nversion = \"0.8.1\"\n"},
      {"[package]\nname = \"caf\xc3\xa9\"\n[dependencies]\n\"sqlx\" = \"0.7\" # \xc3\xa9\xc3\xa9\n",
       "[package]\nname = \"caf\xc3\xa9\"\n[dependencies]\n\"sqlx\" = \"0.8.1\" # \xc3\xa9\xc3\xa9\n"},
      // Only the top-level [dependencies] table counts.
      {"[dev-dependencies]\nsqlx = \"0.7\"\n", "[dev-dependencies]\nsqlx = \"0.7\"\n"},
      {"[workspace.dependencies]\nsqlx = \"0.7\"\n", "[workspace.dependencies]\nsqlx = \"0.7\"\n"},
  };
  for (const auto& c : cases) {
    // A manifest without the entry in [dependencies] is a success that returns the text unchanged,
    // as the last two rows expect.
    auto r = pin_dependency(c.before, "sqlx", "0.8.1");
    ASSERT_THAT(r, IsOk()) << c.before;
    EXPECT_EQ(*r, c.after);
  }
  // An entry that is present but has no version to replace is an error, unlike an absent one. So
  // is a manifest that does not parse.
  EXPECT_FALSE(pin_dependency("[dependencies]\nsqlx = { path = \"../sqlx\" }\n", "sqlx", "0.8.1"));
  EXPECT_FALSE(pin_dependency("[dependencies\n", "sqlx", "0.8.1"));
}

class CargoProject : public DepsProject {
 protected:
  // The argument is built before the base exists, so cargo_dir() must be static, and it looks
  // cargo up in the environment from before the fixture. If cargo is not found, a placeholder
  // folder stands in the list and SetUp skips the test.
  CargoProject() : DepsProject("/usr/bin:/bin:" + cargo_dir()) {}
  static std::string cargo_dir() {
    auto cargo = process::find_program("cargo");
    return cargo ? cargo->parent_path().string() : "/nonexistent";
  }
  // The quoted 'JSON' delimiter stops the shell from expanding anything in the report. The exit
  // status is given apart from the output, so a test can pair any report with a failure.
  void outdated_prints(const std::string& report, int code = 0) {
    fake("cargo-outdated", "cat <<'JSON'\n" + report + "\nJSON\nexit " + std::to_string(code));
  }
  // The err text goes into the script between single quotes, so it must not contain one. echo adds
  // a line break, which reappears at the end of the error text expected in CargoAudit.
  void audit_prints(const std::string& report, int code, const std::string& err = "") {
    fake("cargo-audit", "cat <<'JSON'\n" + report + "\nJSON\necho '" + err + "' >&2\nexit " + std::to_string(code));
  }
  void SetUp() override {
    if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not installed";
  }
};

TEST_F(CargoProject, ListingWithCargoOutdated) {
  write("Cargo.toml",
        "[package]\nname = \"fx\"\nversion = \"0.1.0\"\n[dependencies]\nserde = \"1.0.100\"\nsqlx = { version = "
        "\"0.7.3\", features = [\"pg\"] }\nlocal = { path = \"../local\" }\nrsa = \"0.9\"\n[dev-dependencies]\n"
        "tempfile = \"3\"\n");
  outdated_prints(R"({"crate_name":"fx","dependencies":[{"name":"serde","project":"1.0.100","compat":"1.0.200",)"
                  R"("latest":"1.0.200","kind":"Normal","platform":null},{"name":"tempfile","project":"3.0.0",)"
                  R"("compat":"---","latest":"Removed","kind":"Development","platform":null}]})");
  auto r = read_cargo_dependencies(outside);
  ASSERT_THAT(r, IsOk());
  std::vector<std::string> seen;
  for (const auto& d : *r)
    seen.push_back(d.name + " " + d.current_version + " " + d.latest_version + (d.is_outdated ? " outdated" : ""));
  // The list is sorted by name, not in manifest order. sqlx and rsa are missing from the report
  // and get fallbacks: "0.8.1", which marks 0.7.3 as outdated, and "latest", which marks nothing.
  // The report's "Removed" for tempfile is not passed on as a version, and local has only a path,
  // so both its versions are unknown.
  EXPECT_EQ(seen, (std::vector<std::string>{"local unknown unknown", "rsa 0.9 latest", "serde 1.0.100 1.0.200 outdated",
                                            "sqlx 0.7.3 0.8.1 outdated", "tempfile 3 unknown"}));
  // One run serves the whole listing. The logged line holds the program, its working directory and
  // its arguments, which start with the subcommand's own name.
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0], "cargo-outdated|" + cwd_text() + "|outdated --format json");

  // An object under "dependencies" is not cargo-outdated's form: fallbacks only.
  outdated_prints(R"({"dependencies":{"serde":{"latest":"2.0.0"}}})");
  r = read_cargo_dependencies(outside);
  ASSERT_THAT(r, IsOk());
  // Index 2 is serde in name order. It has no fallback version, so "unknown" shows that the 2.0.0
  // in the object was not used.
  EXPECT_EQ((*r)[2].latest_version, "unknown");
}

// The report tools' time limit is a setting: a cargo-outdated that never
// answers is ended at it, and the listing answers with its fallbacks.
TEST_F(CargoProject, ACargoOutdatedThatNeverAnswersEndsAtTheSetLimit) {
  write("Cargo.toml", "[package]\nname = \"fx\"\nversion = \"0.1.0\"\n[dependencies]\nrsa = \"0.9\"\n");
  fake("cargo-outdated", "exec sleep 600");
  env::ScopedOverride limit("HALVO_DEPS_REPORT_TIMEOUT_SECS", "0.5");
  auto r = read_cargo_dependencies(outside);
  ASSERT_THAT(r, IsOk());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].name + " " + (*r)[0].latest_version, "rsa latest");
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(CargoProject, ManifestFoundBelowSrcVessa) {
  write("src-vessa/Cargo.toml", "[dependencies]\nsqlx = \"0.8.1\"\n");
  // An empty report with a failing exit status does not fail the listing; the manifest's entries
  // are still returned.
  outdated_prints("", 1);
  auto r = read_cargo_dependencies(outside);
  ASSERT_THAT(r, IsOk());
  ASSERT_EQ(r->size(), 1u);
  // The fallback offered for sqlx 0.7.3 in the listing test is not repeated for an entry already
  // at 0.8.1: its latest version is unknown and it is not outdated.
  EXPECT_EQ((*r)[0].latest_version, "unknown");
  EXPECT_FALSE((*r)[0].is_outdated);
  EXPECT_EQ(calls()[0], "cargo-outdated|" + cwd_text() + "/src-vessa|outdated --format json");
}

TEST(AuditReport, Findings) {
  // Severity follows the attack vector and complexity in the cvss text: AV:N with AC:L is
  // critical, AV:N with AC:H high, AV:L medium and AV:P low. A null cvss gives medium.
  const std::string report = R"({"vulnerabilities":{"found":true,"count":6,"list":[)"
      R"({"advisory":{"id":"A1","title":"t","description":"d","cvss":"CVSS:3.1/AV:N/AC:L/PR:N","aliases":["GHSA-x",7,"CVE-2024-1"],"url":"https://u"},"package":{}},)"
      R"({"advisory":{"id":"A2","cvss":"CVSS:3.1/AV:N/AC:H"},"package":{}},)"
      R"({"advisory":{"id":"A3","cvss":"CVSS:3.1/AV:L/AC:L"},"package":{}},)"
      R"({"advisory":{"id":"A4","cvss":"CVSS:3.1/AV:P/AC:L"},"package":{}},)"
      R"({"advisory":{"cvss":null,"aliases":["GHSA-y"]},"package":{}},)"
      R"({"advisory":{"id":"skipped"}},)"
      R"("not an object"]}})";
  auto found = parse_audit_report(report);
  // Seven list items give five findings: the advisory without a "package" and the plain string are
  // passed over. The report's own count of 6 does not matter.
  ASSERT_EQ(found.size(), 5u);
  // The CVE is the first alias of that form, found past a GHSA name and a number. The fifth
  // finding has only a GHSA alias and so no CVE.
  EXPECT_EQ(found[0], (Vulnerability{"A1", "t", "d", VulnerabilitySeverity::Critical, "CVE-2024-1", "https://u"}));
  EXPECT_EQ(found[1].severity, VulnerabilitySeverity::High);
  EXPECT_EQ(found[2].severity, VulnerabilitySeverity::Medium);
  EXPECT_EQ(found[3].severity, VulnerabilitySeverity::Low);
  EXPECT_EQ(found[4], (Vulnerability{"unknown", "", "", VulnerabilitySeverity::Medium, std::nullopt, std::nullopt}));
  EXPECT_TRUE(parse_audit_report("").empty());
  EXPECT_TRUE(parse_audit_report(R"({"vulnerabilities":{"found":false}})").empty());
}

TEST_F(CargoProject, CargoAudit) {
  write("Cargo.toml", "[package]\nname = \"fx\"\nversion = \"0.1.0\"\n");
  audit_prints(R"({"vulnerabilities":{"found":true,"count":1,"list":[{"advisory":{"id":"RUSTSEC-2024-0001",)"
               R"("cvss":"CVSS:3.1/AV:N/AC:L/PR:N/UI:N/S:U/C:H/I:H/A:H"},"package":{"name":"x"}}]}})",
               1);
  // Exit status 1 together with a readable report is a successful audit that found something. The
  // same status with no report, below, is a failure carrying the tool's stderr.
  auto r = run_dependency_audit(outside, PackageManager::rust());
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->critical_count, 1u);
  EXPECT_EQ(r->total_vulnerabilities, 1u);
  EXPECT_GT(r->audit_time, 1700000000u);

  audit_prints("", 1, "error: could not fetch advisory database");
  EXPECT_EQ(run_dependency_audit(outside, PackageManager::rust()).error().text(),
            "Cargo audit failed. Status: exit code: 1, Stderr: error: could not fetch advisory database\n");
  audit_prints("not json", 0);
  EXPECT_EQ(run_dependency_audit(outside, PackageManager::rust())->total_vulnerabilities, 0u);

  // Without cargo-audit nothing is installed: the answer says so.
  fs::remove(bin() / "cargo-audit");
  // CARGO_HOME points to a folder that does not exist yet. cargo install would put its programs in
  // the "bin" below it, so that folder's absence at the end shows that nothing was installed.
  test::ScopedEnv home{"CARGO_HOME", (dir.path() / "cargo-home").string()};
  EXPECT_EQ(run_dependency_audit(outside, PackageManager::rust()).error().text(),
            "cargo-audit is not installed; install it with `cargo install cargo-audit`");
  EXPECT_FALSE(fs::exists(dir.path() / "cargo-home" / "bin"));
}

TEST_F(CargoProject, CargoAuditNeedsAProject) {
  EXPECT_EQ(run_dependency_audit(outside, PackageManager::rust()).error().text(),
            "Neither Cargo.toml nor src-vessa directory found. Current directory: " + cwd_text());
}

}  // namespace
}  // namespace halvo::dependencies_update
