// The dependency vulnerability check: real npm against a loopback advisory
// endpoint, and a stand-in cargo-audit on PATH (its advisory database cannot
// be fetched here).
#include <filesystem>

#include <gtest/gtest.h>

#include "check_support.h"
#include "domains/admin/git/release/checks/checks.h"
#include "release_fixture.h"
#include "testkit/http_server.h"
#include "testkit/outside.h"

namespace halvo::release {
namespace {

using git::testing::ScopedCwd;
namespace fs = std::filesystem;

// One advisory for leftpad. Its range "<2.0.0" covers the 1.0.0 that npm_project locks, so npm
// counts a hit; a locked 2.0.0 would not match.
constexpr const char* kAdvisories =
    R"({"leftpad":[{"id":1,"url":"https://example.invalid/a/1","title":"Bad pad","severity":"high",)"
    R"("vulnerable_versions":"<2.0.0","cwe":[],"cvss":{"score":7.5,"vectorString":null}}]})";

class DependencyCheck : public ::testing::Test {
 protected:
  // The lock file is written by hand, so the audit has a dependency tree to read without an
  // install: the entry "" is the project itself, "node_modules/leftpad" the package it resolves
  // to.
  void npm_project() {
    testing::write_file(dir.path() / "package.json",
                        R"({"name":"fx","version":"1.0.0","dependencies":{"leftpad":"1.0.0"}})");
    testing::write_file(dir.path() / "package-lock.json",
                        R"({"name":"fx","version":"1.0.0","lockfileVersion":3,"requires":true,"packages":{"":)"
                        R"({"name":"fx","version":"1.0.0","dependencies":{"leftpad":"1.0.0"}},)"
                        R"("node_modules/leftpad":{"version":"1.0.0"}}})");
  }
  // A cargo project whose `cargo audit` is a script printing `out` and `err`.
  void cargo_project(const std::string& out, const std::string& err, int code) {
    testing::write_file(dir.path() / "Cargo.toml", "[package]\nname = \"fx\"\nversion = \"0.1.0\"\n");
    const auto script = dir.path() / "bin" / "cargo-audit";
    testing::write_file(script, "#!/bin/sh\nprintf '%s' '" + out + "'\nprintf '%s\\n' '" + err + "' >&2\nexit " +
                                    std::to_string(code) + "\n");
    // cargo runs `cargo audit` by finding an executable named cargo-audit, so the script needs its
    // execute bit.
    fs::permissions(script, fs::perms::owner_all);
  }
  // Keeps order and duplicates, so comparing against a list also catches an issue reported twice.
  static std::vector<std::string> ids(const std::vector<ValidationIssue>& list) {
    std::vector<std::string> out;
    for (const auto& i : list) out.push_back(i.id);
    return out;
  }

  // The order of these members matters: the folder comes first because the working directory, PATH
  // and the npm cache are built from its path, and the server stands before the override that
  // reads its address. Destruction runs the other way, so the folder goes last.
  test::TempDir dir{"halvo-audit"};
  ScopedCwd cwd{dir.path()};
  test::HttpServer registry;
  // The project's bin comes first, so the script wins over an installed cargo-audit, while npm and
  // cargo are still found in the inherited entries.
  test::ScopedEnv path{"PATH", (dir.path() / "bin").string() + ":" + std::getenv("PATH")};
  // npm reads npm_config_* variables as settings, and they outrank .npmrc files, so a developer's
  // own registry is not asked.
  test::ScopedEnv npm_registry{"npm_config_registry", registry.base_url() + "/"};
  test::ScopedEnv npm_cache{"npm_config_cache", (dir.path() / "npm-cache").string()};
  test::ScopedEnv notifier{"npm_config_update_notifier", "false"};
};

// The whole result is compared, so a stray issue fails the test even if the check still passes.
TEST_F(DependencyCheck, NoProjectFilesNothingRuns) {
  EXPECT_EQ(run_dependency_check(test::outside()), (ValidationResult{"Dependencies", true, {}, {}, {}, {}}));
}

TEST_F(DependencyCheck, NpmAdvisoriesFromTheEndpointAreAWarning) {
  npm_project();
  registry.on("POST", "/-/npm/v1/security/advisories/bulk", 200, kAdvisories);
  // npm also fetches the package's own metadata to work out which versions an advisory affects.
  registry.on("GET", "/leftpad", 200,
              R"({"name":"leftpad","dist-tags":{"latest":"1.0.0"},"versions":{"1.0.0":{"name":"leftpad","version":"1.0.0"}}})");
  auto r = run_dependency_check(test::outside());
  EXPECT_EQ(r.passed, true);
  ASSERT_EQ(ids(r.warnings), (std::vector<std::string>{"npm_vulnerabilities"}));
  EXPECT_EQ(r.warnings[0].message, "NPM vulnerabilities found");
  EXPECT_EQ(r.warnings[0].file, "package.json");
  EXPECT_EQ(registry.requests_to("/-/npm/v1/security/advisories/bulk").size(), 1u);

  // The project stays the same; only the endpoint's answer changes, so the warning must come from
  // that answer. The request count above is taken before this second run, which posts again.
  registry.on("POST", "/-/npm/v1/security/advisories/bulk", 200, "{}");
  EXPECT_EQ(run_dependency_check(test::outside()).warnings, std::vector<ValidationIssue>{});
}

TEST_F(DependencyCheck, AnUnreachableAdvisoryEndpointIsAFailedAudit) {
  npm_project();
  // Overrides the fixture's registry until the test ends. The failure has its own id, so it reads
  // neither as a clean audit nor as a found vulnerability.
  test::ScopedEnv refused{"npm_config_registry", test::HttpServer::refused_base_url() + "/"};
  auto r = run_dependency_check(test::outside());
  EXPECT_EQ(r.passed, true);
  EXPECT_EQ(ids(r.warnings), (std::vector<std::string>{"npm_audit_failed"}));
  EXPECT_EQ(r.errors, std::vector<ValidationIssue>{});
}

TEST_F(DependencyCheck, CargoAuditReports) {
  struct Case {
    std::string out, err;
    int code;
    std::vector<std::string> warnings, errors;
  };
  const std::vector<Case> cases{
      {R"({"vulnerabilities":{"found":true,"count":1,"list":[{"advisory":{"id":"RUSTSEC-0000-0001"}}]}})", "", 1,
       {}, {"cargo_vulnerabilities"}},
      // The report decides, whatever the exit status.
      {R"({"vulnerabilities":{"found":true,"count":1,"list":[{}]}})", "", 0, {}, {"cargo_vulnerabilities"}},
      {R"({"vulnerabilities":{"found":false,"count":0,"list":[]}})", "", 0, {}, {}},
      {"", "error: couldn't fetch advisory database: git operation failed", 1, {"cargo_audit_failed"}, {}},
  };
  // Each round overwrites the same manifest and script. There is no package.json, so the ids come
  // from the cargo side alone.
  for (const auto& c : cases) {
    cargo_project(c.out, c.err, c.code);
    auto r = run_dependency_check(test::outside());
    EXPECT_EQ(ids(r.warnings), c.warnings) << c.out << c.err;
    EXPECT_EQ(ids(r.errors), c.errors) << c.out << c.err;
    // Only errors fail the check: the two reports with found true give passed false, while the
    // failed audit in the last case warns and still passes.
    EXPECT_EQ(r.passed, c.errors.empty());
  }
}

TEST_F(DependencyCheck, AMissingCargoAuditIsAWarning) {
  testing::write_file(dir.path() / "Cargo.toml", "[package]\nname = \"fx\"\nversion = \"0.1.0\"\n");
  // Points cargo at an empty home, so a cargo-audit installed in the user's own cargo home is not
  // picked up from there.
  test::ScopedEnv home{"CARGO_HOME", (dir.path() / "cargo-home").string()};
  auto r = run_dependency_check(test::outside());
  EXPECT_EQ(r.passed, true);
  EXPECT_EQ(ids(r.warnings), (std::vector<std::string>{"cargo_audit_failed"}));
}

}  // namespace
}  // namespace halvo::release
