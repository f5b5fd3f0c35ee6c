#pragma once
// The security audit of the project's dependencies: the Node managers' own
// `audit --json`, or cargo-audit's JSON report. cargo-audit is never
// installed from here; a missing tool is reported.
#include <string_view>
#include <vector>

#include "domains/admin/dependencies_update/models/records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::dependencies_update {

Result<SecurityAuditResult> run_dependency_audit(const Outside& outside, const PackageManager& manager);

// cargo-audit's report: `vulnerabilities.list`, one finding per entry holding
// `advisory` and `package`; severity from the CVSS vector (AV:N and AC:L
// Critical, AV:N High, AV:L Medium, else Low; no vector Medium). Never fails:
// anything else gives no findings.
std::vector<Vulnerability> parse_audit_report(std::string_view report);

// The findings of a Node audit report, none when the text is no such report:
// npm's (`vulnerabilities` by package, `via` advisories), pnpm's
// (`advisories` by id) or yarn's (one `auditAdvisory` object per line).
std::optional<std::vector<Vulnerability>> read_node_audit_report(std::string_view report);

}  // namespace halvo::dependencies_update
