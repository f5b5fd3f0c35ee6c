#include <chrono>
#include <filesystem>

#include "domains/admin/git/release/checks/checks.h"
#include "platform/process/process.h"
#include "platform/process/tool_output.h"
#include "support/json/json.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

// Each audit fetches advisories over the network; a stalled one must end.
constexpr std::chrono::minutes kAuditLimit{5};

Result<process::Outcome> audit(const Outside& outside, std::string program, std::vector<std::string> args) {
  process::Command c{.program = std::move(program), .args = std::move(args), .timeout = kAuditLimit};
  process::pin_tool_output(c);
  return outside.runner().run(c);
}

// The report a tool printed as JSON on standard output, when it is an object.
std::optional<json::Value> report_of(const process::Outcome& o) {
  auto v = json::parse(process::tool_text(o.out));
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(*v);
}

std::uint64_t count_at(const json::Value& counts, const char* level) {
  auto it = counts.find(level);
  return it != counts.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

enum class Verdict { clean, vulnerable, failed };

// `npm audit --json`: the counts of moderate and worse findings in its
// metadata; an "error" member (no lock file, registry unreachable) or a
// report that is no JSON is a failed audit.
Verdict judge_npm(const process::Outcome& o) {
  auto report = report_of(o);
  if (!report) return o.success() ? Verdict::clean : Verdict::failed;
  if (report->contains("error")) return Verdict::failed;
  auto meta = report->find("metadata");
  if (meta == report->end() || !meta->is_object()) return o.success() ? Verdict::clean : Verdict::failed;
  auto counts = meta->find("vulnerabilities");
  if (counts == meta->end() || !counts->is_object()) return o.success() ? Verdict::clean : Verdict::failed;
  const auto serious = count_at(*counts, "moderate") + count_at(*counts, "high") + count_at(*counts, "critical");
  return serious > 0 ? Verdict::vulnerable : Verdict::clean;
}

// `cargo audit --json`: its "vulnerabilities" member; without a report (the
// advisory database could not be fetched, the subcommand is not installed)
// a non-zero exit is a failed audit.
Verdict judge_cargo(const process::Outcome& o) {
  auto report = report_of(o);
  if (report) {
    auto v = report->find("vulnerabilities");
    if (v != report->end() && v->is_object()) {
      const bool found = v->value("found", false);
      const auto count = v->contains("count") && (*v)["count"].is_number_unsigned() ? (*v)["count"].get<std::uint64_t>() : 0;
      const bool listed = v->contains("list") && (*v)["list"].is_array() && !(*v)["list"].empty();
      return found || count > 0 || listed ? Verdict::vulnerable : Verdict::clean;
    }
  }
  return o.success() ? Verdict::clean : Verdict::failed;
}

}  // namespace

ValidationResult run_dependency_check(const Outside& outside) {
  auto result = passing_result("Dependencies");
  if (path_exists("package.json")) {
    auto run = audit(outside, "npm", {"audit", "--json", "--audit-level=moderate"});
    const auto verdict = run ? judge_npm(*run) : Verdict::failed;
    if (verdict == Verdict::failed)
      add_issue(result, {"npm_audit_failed", IssueSeverity::Warning, "NPM audit failed", "Could not run npm audit",
                         "package.json", std::nullopt, "Ensure npm is installed and accessible"});
    else if (verdict == Verdict::vulnerable)
      add_issue(result, {"npm_vulnerabilities", IssueSeverity::Warning, "NPM vulnerabilities found",
                         "Some dependencies have security vulnerabilities", "package.json", std::nullopt,
                         "Run 'npm audit fix' to fix vulnerabilities"});
  }
  if (path_exists("Cargo.toml")) {
    auto run = audit(outside, "cargo", {"audit", "--json"});
    const auto verdict = run ? judge_cargo(*run) : Verdict::failed;
    if (verdict == Verdict::failed) {
      add_issue(result, {"cargo_audit_failed", IssueSeverity::Warning, "Cargo audit failed",
                         "Could not run cargo audit", "Cargo.toml", std::nullopt,
                         "Install cargo-audit: 'cargo install cargo-audit'"});
    } else if (verdict == Verdict::vulnerable) {
      result.passed = false;
      add_issue(result, {"cargo_vulnerabilities", IssueSeverity::Error, "Cargo vulnerabilities found",
                         "Some Rust dependencies have security vulnerabilities", "Cargo.toml", std::nullopt,
                         "Run 'cargo audit' to see details and update dependencies"});
    }
  }
  return result;
}

}  // namespace halvo::release
