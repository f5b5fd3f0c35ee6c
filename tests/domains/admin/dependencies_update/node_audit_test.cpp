// The Node audit: real npm against a loopback advisory endpoint; the report
// decides, also when npm exits non-zero because it found something.
#include <gtest/gtest.h>

#include "deps_fixture.h"
#include "domains/admin/dependencies_update/services/audit.h"
#include "testkit/result_matchers.h"

namespace halvo::dependencies_update {
namespace {

class NodeAudit : public testing::DepsProject {
 protected:
  void SetUp() override {
    write("package.json", R"({"name":"fx","version":"1.0.0","dependencies":{"leftpad":"1.0.0"}})");
    write("package-lock.json",
          R"({"name":"fx","version":"1.0.0","lockfileVersion":3,"requires":true,"packages":{"":)"
          R"({"name":"fx","version":"1.0.0","dependencies":{"leftpad":"1.0.0"}},)"
          R"("node_modules/leftpad":{"version":"1.0.0"}}})");
    // To judge a package named in an advisory, npm also fetches its version list, so the registry
    // has to serve this document besides the advisories.
    registry.on("GET", "/leftpad", 200,
                R"({"name":"leftpad","dist-tags":{"latest":"1.0.0"},"versions":{"1.0.0":{"name":"leftpad","version":"1.0.0"}}})");
  }
  Result<SecurityAuditResult> audit() { return run_dependency_audit(outside, PackageManager::nodejs(NodeJsManager::Yarn)); }
};

TEST_F(NodeAudit, FindingsOfNpmsReport) {
  // The locked 1.0.0 falls inside "<2.0.0", so this advisory gives exactly one finding.
  registry.on("POST", "/-/npm/v1/security/advisories/bulk", 200,
              R"({"leftpad":[{"id":1,"url":"https://example.invalid/a/1","title":"Bad pad","severity":"critical",)"
              R"("vulnerable_versions":"<2.0.0","cwe":[],"cvss":{"score":9.8,"vectorString":null}}]})");
  auto r = audit();
  ASSERT_THAT(r, IsOk());
  ASSERT_EQ(r->total_vulnerabilities, 1u);
  EXPECT_EQ(r->critical_count, 1u);
  EXPECT_EQ(r->vulnerabilities[0].title, "Bad pad");
  EXPECT_EQ(r->vulnerabilities[0].url, "https://example.invalid/a/1");

  registry.on("POST", "/-/npm/v1/security/advisories/bulk", 200, "{}");
  r = audit();
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->total_vulnerabilities, 0u);
}

TEST_F(NodeAudit, EveryToolFailing) {
  // Neither tool prints a report, so every attempt fails and the error keeps the stderr of the
  // last one, npx, with its newline.
  fake("npm", "echo 'npm audit broke' >&2; exit 1");
  fake("npx", "echo 'npx: no pnpm here' >&2; exit 1");
  EXPECT_EQ(audit().error().text(), "All audit commands failed. Last error: Command failed: npx: no pnpm here\n");
}

TEST(NodeAuditReports, ThePnpmAndYarnForms) {
  auto pnpm = read_node_audit_report(
      R"({"advisories":{"1":{"id":1,"title":"t","overview":"o","severity":"moderate","cves":["CVE-2020-1"],)"
      R"("url":"https://u"}},"metadata":{"vulnerabilities":{"moderate":1}}})");
  ASSERT_TRUE(pnpm);
  // The numeric id becomes the text "1" and npm's "moderate" becomes Medium.
  EXPECT_EQ(*pnpm, (std::vector<Vulnerability>{{"1", "t", "o", VulnerabilitySeverity::Medium, "CVE-2020-1", "https://u"}}));
  // Yarn writes one JSON object per line; the summary line adds no finding, so two lines give one.
  auto yarn = read_node_audit_report(
      "{\"type\":\"auditAdvisory\",\"data\":{\"advisory\":{\"id\":7,\"title\":\"y\",\"severity\":\"high\"}}}\n"
      "{\"type\":\"auditSummary\",\"data\":{}}\n");
  ASSERT_TRUE(yarn);
  ASSERT_EQ(yarn->size(), 1u);
  EXPECT_EQ((*yarn)[0].severity, VulnerabilitySeverity::High);
  // Plain text and an error object must count as no report, not as a report with zero findings.
  EXPECT_FALSE(read_node_audit_report("ERR_PNPM_AUDIT_NO_LOCKFILE"));
  EXPECT_FALSE(read_node_audit_report(R"({"error":{"code":"ENOLOCK"}})"));
}

}  // namespace
}  // namespace halvo::dependencies_update
